// The Win32 backend of the platform layer: the system's own code pages, letter
// case, paths, error texts and files.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <stdexcept>
#include <string>

#include "base/unicode.h"
#include "platform/error_text.h"
#include "platform/platform.h"
#include "platform/test_seams.h"
#include "platform/wide_text.h"

namespace tarnwick::platform {

namespace {

HANDLE NativeHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle EngineHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// A name with U+0000 inside would reach the system cut short, naming another file.
bool HoldsNul(const std::u16string& path) { return path.find(u'\0') != std::u16string::npos; }

// The conversions take int lengths; a longer text cannot be converted in one call.
int ConversionLength(std::size_t length) {
  if (length > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("text too long for the system's code page conversion");
  }
  return static_cast<int>(length);
}

std::atomic<unsigned> testCodePage{0};

UINT ActiveCodePage() {
  const unsigned codePage = testCodePage.load();
  return codePage != 0 ? codePage : GetACP();
}

// One pass in the usual case: no code page makes more code units than bytes,
// and should one do so, the text is measured and converted again.
std::u16string MultiByteToText(UINT codePage, std::string_view bytes) {
  std::u16string text;
  if (bytes.empty()) return text;
  const int length = ConversionLength(bytes.size());
  text.resize(bytes.size());
  int done = MultiByteToWideChar(codePage, 0, bytes.data(), length, Wide(text.data()), length);
  if (done <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0) return {};
    text.resize(static_cast<std::size_t>(units));
    done = MultiByteToWideChar(codePage, 0, bytes.data(), length, Wide(text.data()), units);
  }
  text.resize(static_cast<std::size_t>(done > 0 ? done : 0));
  return text;
}

// Converts with the given flags; usedDefault may be null. Returns false when
// the system refuses the call itself (for instance flags a code page lacks).
bool TextToMultiByte(UINT codePage, DWORD flags, std::u16string_view text, std::string& bytes,
                     BOOL* usedDefault) {
  const int length = ConversionLength(text.size());
  const int size =
      WideCharToMultiByte(codePage, flags, Wide(text.data()), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    bytes.clear();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  const int done = WideCharToMultiByte(codePage, flags, Wide(text.data()), length, bytes.data(),
                                       size, nullptr, usedDefault);
  if (done <= 0) {
    bytes.clear();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(done));
  return true;
}

// Reads a text whose length the system reports: asked with too small a
// buffer, fill returns the size it needs including the terminating U+0000.
template <typename Fill>
std::u16string ReadWhole(Fill fill) {
  std::u16string text(MAX_PATH, u'\0');
  for (;;) {
    const DWORD got = fill(static_cast<DWORD>(text.size()), Wide(text.data()));
    if (got == 0) return {};
    if (got < text.size()) {
      text.resize(got);
      return text;
    }
    text.resize(got);
  }
}

// Paths past MAX_PATH reach the system in their long form, which takes
// no relative parts, so they are completed first.
std::u16string SystemName(const std::u16string& path) {
  if (path.size() < MAX_PATH - 12 || path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\")) {
    return path;
  }
  std::u16string full = FullPath(path);
  if (full.size() >= 3 && full[1] == u':' && full[2] == u'\\') return u"\\\\?\\" + full;
  if (full.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

DWORD Attributes(const std::u16string& path) {
  if (HoldsNul(path)) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(Wide(SystemName(path).c_str()));
}

// Opens what a path finally names, following reparse points, for queries only.
HANDLE OpenForQuery(const std::u16string& path) {
  return CreateFileW(Wide(SystemName(path).c_str()), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of an open file without the "\\?\" prefix the system adds.
std::u16string FinalPath(HANDLE handle) {
  std::u16string path = ReadWhole([handle](DWORD size, wchar_t* buffer) {
    return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  if (path.starts_with(u"\\\\?\\UNC\\")) return u"\\\\" + path.substr(8);
  if (path.starts_with(u"\\\\?\\")) return path.substr(4);
  return path;
}

// The folder part of a path, separator included; empty for a bare name.
std::u16string FolderOf(const std::u16string& path) {
  const std::size_t end = path.find_last_of(u"\\/:");
  return end == std::u16string::npos ? std::u16string() : path.substr(0, end + 1);
}

std::u16string Decimal(unsigned long long value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// Cap of one ReadFile or WriteFile call, so that huge buffers go in pieces.
constexpr std::size_t kChunkLimit = 64U * 1024U * 1024U;

DWORD ChunkSize(std::size_t size) {
  return static_cast<DWORD>(size < kChunkLimit ? size : kChunkLimit);
}

// The attributes SetFileAttributesW accepts, read-only left out so that the
// replacement can itself be replaced and removed.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// Temporary files are named "~tarnwick-" + process id + "-" + ticks + "-" +
// serial + ".tmp", so that a later save can tell whose they are.
constexpr std::u16string_view kTemporaryPrefix = u"~tarnwick-";
constexpr std::u16string_view kTemporaryExtension = u".tmp";

// The digits at the start of a text as a number, and how many there were.
std::size_t LeadingNumber(std::u16string_view text, unsigned long long& number) {
  constexpr std::size_t kMaxDigits = 10;
  std::size_t count = 0;
  number = 0;
  while (count < text.size() && count < kMaxDigits && text[count] >= u'0' && text[count] <= u'9') {
    number = number * 10 + static_cast<unsigned>(text[count] - u'0');
    ++count;
  }
  return count;
}

// The process id in the name of one of our temporary files, or 0 for any other name.
DWORD TemporaryOwner(std::u16string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporaryExtension)) return 0;
  std::u16string_view rest = name.substr(kTemporaryPrefix.size());
  rest.remove_suffix(kTemporaryExtension.size());
  unsigned long long owner = 0;
  unsigned long long ignored = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t digits = LeadingNumber(rest, part == 0 ? owner : ignored);
    if (digits == 0) return 0;
    rest.remove_prefix(digits);
    if (part < 2) {
      if (!rest.starts_with(u'-')) return 0;
      rest.remove_prefix(1);
    }
  }
  if (!rest.empty() || owner > MAXDWORD) return 0;
  return static_cast<DWORD>(owner);
}

// True when no process of that id runs; one the user may not see still runs.
bool ProcessIsGone(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Removes the temporary files in a folder whose process is gone: runs killed
// while they saved. One still open elsewhere cannot be deleted and stays.
void RemoveStaleTemporaries(const std::u16string& folder) {
  const std::u16string pattern =
      folder + std::u16string(kTemporaryPrefix) + u"*" + std::u16string(kTemporaryExtension);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(Wide(SystemName(pattern).c_str()), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string_view name(reinterpret_cast<const char16_t*>(found.cFileName));
    const DWORD owner = TemporaryOwner(name);
    if (owner == 0 || owner == GetCurrentProcessId() || !ProcessIsGone(owner)) continue;
    DeleteFileW(Wide(SystemName(folder + std::u16string(name)).c_str()));
  } while (FindNextFileW(search, &found) != FALSE);
  FindClose(search);
}

// The name of a result file's mutex: the final path of the file, or of its
// folder while the file is missing, in upper case as Windows compares names,
// hashed so that a path of any length gives a valid name. "Local\" reaches
// every process of the user's session.
std::u16string LockName(const std::u16string& path) {
  const std::u16string full = FullPath(path);
  std::u16string final;
  if (HANDLE file = OpenForQuery(full); file != INVALID_HANDLE_VALUE) {
    final = FinalPath(file);
    CloseHandle(file);
  } else if (const std::u16string folder = FolderOf(full); !folder.empty()) {
    if (HANDLE opened = OpenForQuery(folder); opened != INVALID_HANDLE_VALUE) {
      final = FinalPath(opened);
      CloseHandle(opened);
      if (!final.empty() && final.back() != u'\\') final += u'\\';
      if (!final.empty()) final += full.substr(folder.size());
    }
  }
  if (final.empty()) final = full;
  CharUpperBuffW(Wide(final.data()), static_cast<DWORD>(final.size()));
  // FNV-1a over the code units.
  unsigned long long hash = 14695981039346656037ULL;
  for (const char16_t unit : final) {
    hash = (hash ^ unit) * 1099511628211ULL;
  }
  constexpr std::u16string_view kHex = u"0123456789abcdef";
  std::u16string name = u"Local\\Tarnwick.ResultLock.";
  for (int shift = 60; shift >= 0; shift -= 4)
    name += kHex[static_cast<std::size_t>((hash >> shift) & 0xF)];
  return name;
}

// 0 when no other handle keeps a file from being deleted or replaced.
ErrorCode CheckNotHeld(const std::u16string& path) {
  HANDLE handle = CreateFileW(Wide(SystemName(path).c_str()), DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(handle);
  return 0;
}

class Win32FileSystem final : public FileSystem {
 public:
  FileKind Kind(const std::u16string& path) override {
    DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // The attributes are the link's own; the target's come from opening it.
      HANDLE target = OpenForQuery(path);
      if (target == INVALID_HANDLE_VALUE) return FileKind::Missing;
      BY_HANDLE_FILE_INFORMATION information{};
      const BOOL known = GetFileInformationByHandle(target, &information);
      CloseHandle(target);
      if (known == FALSE) return FileKind::Other;
      attributes = information.dwFileAttributes;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::Other;
    return FileKind::File;
  }

  ErrorCode OpenForReading(const std::u16string& path, FileHandle& file) override {
    if (HoldsNul(path)) return ERROR_INVALID_NAME;
    HANDLE handle = CreateFileW(Wide(SystemName(path).c_str()), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    file = EngineHandle(handle);
    return 0;
  }

  ErrorCode Size(FileHandle file, std::uint64_t& size) override {
    LARGE_INTEGER length{};
    if (GetFileSizeEx(NativeHandle(file), &length) == FALSE) return GetLastError();
    size = static_cast<std::uint64_t>(length.QuadPart);
    return 0;
  }

  ErrorCode Read(FileHandle file, char* buffer, std::size_t size, std::size_t& read) override {
    DWORD got = 0;
    if (ReadFile(NativeHandle(file), buffer, ChunkSize(size), &got, nullptr) == FALSE) {
      read = 0;
      return GetLastError();
    }
    read = got;
    return 0;
  }

  std::u16string ResolveLinks(const std::u16string& path) override {
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return path;
    }
    HANDLE target = OpenForQuery(path);
    if (target == INVALID_HANDLE_VALUE) return path;
    std::u16string resolved = FinalPath(target);
    CloseHandle(target);
    return resolved.empty() ? path : resolved;
  }

  ErrorCode CheckReplaceable(const std::u16string& target) override {
    const DWORD attributes = Attributes(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? ERROR_ACCESS_DENIED : 0;
  }

  ErrorCode CreateTemporary(const std::u16string& target, std::u16string& temporary,
                            FileHandle& file) override {
    if (HoldsNul(target)) return ERROR_INVALID_NAME;
    static std::atomic<unsigned> serial{0};
    const std::u16string folder = FolderOf(target);
    RemoveStaleTemporaries(folder);
    // A short name of its own, so that even a target of the longest name has one.
    const std::u16string stem =
        folder + std::u16string(kTemporaryPrefix) + Decimal(GetCurrentProcessId()) + u"-";
    // A name left behind by another process is skipped, not overwritten.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::u16string name = stem + Decimal(GetTickCount64() % 1000000U) + u"-" +
                                  Decimal(serial++) + std::u16string(kTemporaryExtension);
      HANDLE handle = CreateFileW(Wide(SystemName(name).c_str()), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        temporary = name;
        file = EngineHandle(handle);
        return 0;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
    }
    return ERROR_FILE_EXISTS;
  }

  ErrorCode OpenForOverwrite(const std::u16string& target, FileHandle& file) override {
    if (HoldsNul(target)) return ERROR_INVALID_NAME;
    // OPEN_EXISTING keeps the attributes, security and streams the file has.
    HANDLE handle = CreateFileW(Wide(SystemName(target).c_str()), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD error = 0;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      error = ERROR_INVALID_PARAMETER;
    } else if (SetEndOfFile(handle) == FALSE) {
      error = GetLastError();
    }
    if (error != 0) {
      CloseHandle(handle);
      return error;
    }
    file = EngineHandle(handle);
    return 0;
  }

  ErrorCode Write(FileHandle file, const char* data, std::size_t size,
                  std::size_t& written) override {
    DWORD put = 0;
    if (WriteFile(NativeHandle(file), data, ChunkSize(size), &put, nullptr) == FALSE) {
      written = 0;
      return GetLastError();
    }
    written = put;
    return 0;
  }

  ErrorCode Flush(FileHandle file) override {
    return FlushFileBuffers(NativeHandle(file)) != FALSE ? 0 : GetLastError();
  }

  ErrorCode Close(FileHandle file) override {
    return CloseHandle(NativeHandle(file)) != FALSE ? 0 : GetLastError();
  }

  ErrorCode CopyPermissions(const std::u16string& target,
                            const std::u16string& temporary) override {
    const DWORD attributes = Attributes(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    const DWORD copied = attributes & kCopiedAttributes;
    if (copied == 0 || HoldsNul(temporary)) return 0;
    return SetFileAttributesW(Wide(SystemName(temporary).c_str()), copied) != FALSE
               ? 0
               : GetLastError();
  }

  ErrorCode Replace(const std::u16string& source, const std::u16string& target) override {
    if (HoldsNul(source) || HoldsNul(target)) return ERROR_INVALID_NAME;
    // A target another handle holds is refused with the error its opening gives.
    if (Attributes(target) != INVALID_FILE_ATTRIBUTES) {
      if (const ErrorCode held = CheckNotHeld(target); held != 0) return held;
    }
    // One rename in the file system, so that no moment leaves the target
    // missing; the attributes were copied onto the source before. A handle
    // that another program opens for a moment (Wine refuses the rename while
    // any is open) is waited out for up to a second.
    constexpr int kAttempts = 20;
    DWORD error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (attempt > 0) Sleep(50);
      if (MoveFileExW(Wide(SystemName(source).c_str()), Wide(SystemName(target).c_str()),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE) {
        return 0;
      }
      error = GetLastError();
      if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    }
    return error;
  }

  // MOVEFILE_WRITE_THROUGH has flushed the rename before Replace returned.
  ErrorCode FlushFolder(const std::u16string& /*path*/) override { return 0; }

  ErrorCode Remove(const std::u16string& path) override {
    if (HoldsNul(path)) return ERROR_INVALID_NAME;
    return DeleteFileW(Wide(SystemName(path).c_str())) != FALSE ? 0 : GetLastError();
  }

  ErrorCode LockResult(const std::u16string& path, std::uint32_t waitMilliseconds,
                       FileHandle& lock) override {
    if (HoldsNul(path)) return ERROR_INVALID_NAME;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(LockName(path).c_str()));
    if (mutex == nullptr) return GetLastError();
    switch (WaitForSingleObject(mutex, waitMilliseconds)) {
      case WAIT_OBJECT_0:
      // Its holder died; the save it ran replaces the file in one step, so the file is whole.
      case WAIT_ABANDONED:
        lock = EngineHandle(mutex);
        return 0;
      case WAIT_TIMEOUT:
        CloseHandle(mutex);
        return ERROR_TIMEOUT;
      default: {
        const DWORD error = GetLastError();
        CloseHandle(mutex);
        return error;
      }
    }
  }

  ErrorCode Unlock(FileHandle lock) override {
    const BOOL released = ReleaseMutex(NativeHandle(lock));
    const DWORD error = released != FALSE ? 0 : GetLastError();
    CloseHandle(NativeHandle(lock));
    return error;
  }

  ErrorCode CheckFolderTakesFile(const std::u16string& target) override {
    if (HoldsNul(target)) return ERROR_INVALID_NAME;
    std::u16string folder = FolderOf(target);
    if (folder.size() > 1 && folder.back() != u':' && folder[folder.size() - 2] != u':') {
      folder.pop_back();
    }
    // Opening the folder for the right to add a file asks its security without writing.
    HANDLE handle =
        CreateFileW(Wide(SystemName(folder.empty() ? u"." : folder).c_str()), FILE_ADD_FILE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(handle);
    return 0;
  }

  ErrorCode CheckOverwritable(const std::u16string& target) override {
    if (HoldsNul(target)) return ERROR_INVALID_NAME;
    // Opened as OpenForOverwrite opens it, but not emptied.
    HANDLE handle = CreateFileW(Wide(SystemName(target).c_str()), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    const DWORD error = GetFileType(handle) == FILE_TYPE_DISK ? 0 : ERROR_INVALID_PARAMETER;
    CloseHandle(handle);
    return error;
  }
};

}  // namespace

std::u16string DecodeDefaultCodePage(std::string_view bytes) {
  return MultiByteToText(ActiveCodePage(), bytes);
}

bool EncodeDefaultCodePage(std::u16string_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  const UINT codePage = ActiveCodePage();
  // UTF-8 represents everything and takes no default-character report.
  if (codePage == CP_UTF8) {
    TextToMultiByte(codePage, 0, text, bytes, nullptr);
    return true;
  }
  // Best-fit mappings lose characters as surely as the default character does.
  BOOL usedDefault = FALSE;
  if (TextToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, bytes, &usedDefault)) {
    if (usedDefault == FALSE) return true;
    TextToMultiByte(codePage, 0, text, bytes, nullptr);
    return false;
  }
  // Code pages that take no flags (ISO-2022, UTF-7, Symbol) report with flags 0 or not at all.
  usedDefault = FALSE;
  if (TextToMultiByte(codePage, 0, text, bytes, &usedDefault)) return usedDefault == FALSE;
  return TextToMultiByte(codePage, 0, text, bytes, nullptr);
}

bool DefaultCodePageIsUtf8() { return ActiveCodePage() == CP_UTF8; }

CodePageSize DefaultCodePageSize() {
  const UINT codePage = ActiveCodePage();
  CPINFO info{};
  const bool known = GetCPInfo(codePage, &info) != FALSE;
  return {std::to_string(codePage), known ? info.MaxCharSize : 0};
}

void SetDefaultCodePageForTesting(unsigned codePage) { testCodePage.store(codePage); }

char16_t UpperCaseUnit(char16_t unit) {
  CharUpperBuffW(Wide(&unit), 1);
  return unit;
}

char16_t LowerCaseUnit(char16_t unit) {
  CharLowerBuffW(Wide(&unit), 1);
  return unit;
}

char16_t PathSeparator() { return u'\\'; }

std::u16string_view PathDelimiters() { return u"\\:"; }

std::u16string FullPath(std::u16string_view fileName) {
  std::u16string name(fileName);
  if (name.empty() || HoldsNul(name)) return name;
  std::u16string full = ReadWhole([&name](DWORD size, wchar_t* buffer) {
    return GetFullPathNameW(Wide(name.c_str()), size, buffer, nullptr);
  });
  return full.empty() ? name : full;
}

std::u16string CurrentDirectory() {
  return ReadWhole([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
}

std::u16string PathFromNativeBytes(std::string_view bytes) {
  return MultiByteToText(CP_UTF8, bytes);
}

std::u16string ErrorText(ErrorCode code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return u"Error " + Decimal(code);
  std::u16string text(reinterpret_cast<const char16_t*>(buffer), length);
  LocalFree(buffer);
  return TrimErrorText(std::move(text));
}

ErrorCode AccessDeniedCode() { return ERROR_ACCESS_DENIED; }

bool DeniesPermission(ErrorCode code) { return code == ERROR_ACCESS_DENIED; }

std::string OutputBytes(std::u16string_view text) { return EncodeUtf8(text); }

namespace {

// The catalog compiled in, when the user's UI language is its language.
const BuiltInCatalog* activeCatalog = nullptr;

}  // namespace

void OpenMessageCatalog(const char* /*domain*/, const BuiltInCatalog& builtIn) {
  const bool chosen = CatalogLanguageOf(GetUserDefaultUILanguage()) == builtIn.Language;
  activeCatalog = chosen && !builtIn.Language.empty() ? &builtIn : nullptr;
}

std::u16string TranslatedMessage(const char* msgid) {
  if (activeCatalog != nullptr) {
    if (const auto text = FindBuiltInMessage(*activeCatalog, msgid))
      return DecodeUtf8Lenient(*text);
  }
  return DecodeUtf8Lenient(msgid);
}

std::u16string TranslatedPlural(const char* singular, const char* plural, std::uint64_t count) {
  if (activeCatalog != nullptr) {
    if (const auto text = FindBuiltInMessage(*activeCatalog, singular)) {
      return DecodeUtf8Lenient(*text);
    }
  }
  return DecodeUtf8Lenient(count == 1 ? singular : plural);
}

bool RefusesFileModes(ErrorCode code) {
  return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
}

ErrorCode TimedOutCode() { return ERROR_TIMEOUT; }

void* AllocateLarge(std::size_t bytes) {
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void FreeLarge(void* block, std::size_t /*bytes*/) noexcept {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

void AdviseFilledWhole(void* /*block*/, std::size_t /*bytes*/) noexcept {}

void KeepFreedHeapForReuse() noexcept {}

FileSystem& SystemFiles() {
  static Win32FileSystem files;
  return files;
}

}  // namespace tarnwick::platform
