// The POSIX backend: ICU for the code page and letter case, the C library for
// files, paths and error texts.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not in <clocale>
#include <malloc.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, not in <csignal>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "base/utf8_sequence.h"
#include "platform/error_text.h"
#include "platform/platform.h"
#include "platform/test_seams.h"

namespace tarnwick::platform {

namespace {

// --- UTF-8 of names, with escapes for bytes that are not UTF-8 ------------

constexpr char32_t kEscapeBase = 0xDC00;

// Bytes of a name as text: UTF-8, each byte outside it as U+DC80 + byte.
std::u16string DecodeEscaped(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const utf8::Sequence sequence = utf8::ReadSequence(p + at, p + bytes.size());
    if (!sequence.WellFormed) {
      text += static_cast<char16_t>(kEscapeBase + p[at]);
      ++at;
      continue;
    }
    std::array<char16_t, 2> units;
    text.append(units.data(), utf8::PutCodePoint(sequence.CodePoint, units.data()));
    at += sequence.Length;
  }
  return text;
}

// Text of a name as bytes: the inverse of DecodeEscaped; any other unpaired
// surrogate becomes U+FFFD.
std::string EncodeEscaped(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  utf8::AppendUtf16AsUtf8(text, bytes, [](char16_t unit, std::string& out) {
    if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      out += static_cast<char>(unit - kEscapeBase);
    } else {
      utf8::AppendUtf8(0xFFFD, out);
    }
  });
  return bytes;
}

// The bytes of a path for a system call; false when it holds U+0000, which
// would cut the name short.
bool NativePath(const std::u16string& path, std::string& bytes) {
  bytes = EncodeEscaped(path);
  return bytes.find('\0') == std::string::npos;
}

// The folder part of a path, its final "/" included; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

ErrorCode LastError() { return static_cast<ErrorCode>(errno); }

// --- The default code page ------------------------------------------------

struct CodePage {
  std::string Name;
  bool IsUtf8 = false;
  // The most bytes one character takes (0 where not asked of ICU).
  std::size_t MaxCharSize = 0;
};

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Whether an ICU call failed, as a bool: ICU's UBool is a signed char.
bool Failed(UErrorCode status) { return U_FAILURE(status) != 0; }

Converter OpenConverter(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name.c_str(), &status));
  if (Failed(status)) converter.reset();
  return converter;
}

// A code page ICU knows under that name, or nothing.
std::optional<CodePage> KnownCodePage(const std::string& name) {
  const Converter converter = OpenConverter(name);
  if (!converter) return std::nullopt;
  return CodePage{name, ucnv_getType(converter.get()) == UCNV_UTF8,
                  static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get()))};
}

// The character set of the user's locale; plain ASCII (the C locale) counts as UTF-8.
CodePage LocaleCodePage() {
  std::string name;
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    name = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
  }
  if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII") {
    name = "UTF-8";
  }
  return KnownCodePage(name).value_or(CodePage{"UTF-8", true});
}

const CodePage& SystemCodePage() {
  static const CodePage codePage = LocaleCodePage();
  return codePage;
}

std::optional<CodePage> codePageForTesting;

const CodePage& CurrentCodePage() {
  return codePageForTesting ? *codePageForTesting : SystemCodePage();
}

Converter OpenDefaultConverter() {
  Converter converter = OpenConverter(CurrentCodePage().Name);
  return converter ? std::move(converter) : OpenConverter("UTF-8");
}

// Notes a character the code page lacks, then substitutes it as ICU does.
void SubstituteAndRecord(const void* context, UConverterFromUnicodeArgs* args,
                         const UChar* codeUnits, int32_t length, UChar32 codePoint,
                         UConverterCallbackReason reason, UErrorCode* status) {
  if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, status);
}

// --- Error texts ------------------------------------------------------------

// strerror_r is either the XSI one (returns int) or the GNU one (returns char*).
[[maybe_unused]] const char* MessageOf(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* MessageOf(const char* result, const char* /*buffer*/) {
  return result;
}

// --- Files ------------------------------------------------------------------

int Descriptor(FileHandle file) { return static_cast<int>(file); }

constexpr std::string_view kSuffixAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;

// Six random letters or digits for a temporary file's name.
std::string RandomSuffix() {
  thread_local std::mt19937 random(std::random_device{}() ^
                                   static_cast<std::mt19937::result_type>(getpid()));
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixAlphabet.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& letter : suffix) letter = kSuffixAlphabet[pick(random)];
  return suffix;
}

// A temporary file is named "." + the target's name + ".tarnwick-" + the
// process id + "-" + the random suffix, so that a later save can tell whose it is.
constexpr std::string_view kTemporaryTag = ".tarnwick-";

// The process id in the name of one of our temporary files, or 0 for any other name.
pid_t TemporaryOwner(std::string_view name) {
  const std::size_t tag = name.rfind(kTemporaryTag);
  if (name.empty() || name.front() != '.' || tag == std::string_view::npos || tag == 0) return 0;
  std::string_view rest = name.substr(tag + kTemporaryTag.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
  const std::string_view suffix = rest.substr(dash + 1);
  if (suffix.size() != kSuffixLength ||
      suffix.find_first_not_of(kSuffixAlphabet) != std::string_view::npos) {
    return 0;
  }
  pid_t owner = 0;
  for (const char digit : rest.substr(0, dash)) {
    if (digit < '0' || digit > '9') return 0;
    owner = owner * 10 + (digit - '0');
  }
  return owner;
}

// Removes the temporary files in a folder whose process is gone: runs killed
// while they saved. A process of another user still counts as running.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
  if (entries == nullptr) return;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(entries)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner <= 0 || owner == self) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;
    unlinkat(dirfd(entries), entry->d_name, 0);
  }
  closedir(entries);
}

// The target of a symbolic link, read whole whatever its length.
bool ReadLink(const std::string& link, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A file system that cannot flush, a file or a folder, has nothing more to flush.
bool HasNothingToFlush(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

class PosixFiles final : public FileSystem {
 public:
  FileKind Kind(const std::u16string& path) override {
    std::string native;
    struct stat info {};
    if (!NativePath(path, native) || stat(native.c_str(), &info) != 0) return FileKind::Missing;
    if (S_ISREG(info.st_mode)) return FileKind::File;
    if (S_ISDIR(info.st_mode)) return FileKind::Directory;
    return FileKind::Other;
  }

  ErrorCode OpenForReading(const std::u16string& path, FileHandle& file) override {
    std::string native;
    if (!NativePath(path, native)) return EINVAL;
    // Non-blocking, so that a named pipe is refused instead of waited for.
    int descriptor = -1;
    do {
      descriptor = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return LastError();
    struct stat info {};
    ErrorCode error = 0;
    if (fstat(descriptor, &info) != 0) {
      error = LastError();
    } else if (S_ISDIR(info.st_mode)) {
      error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
      error = EINVAL;
    }
    if (error != 0) {
      close(descriptor);
      return error;
    }
    file = descriptor;
    return 0;
  }

  ErrorCode Size(FileHandle file, std::uint64_t& size) override {
    struct stat info {};
    if (fstat(Descriptor(file), &info) != 0) return LastError();
    size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return 0;
  }

  ErrorCode Read(FileHandle file, char* buffer, std::size_t size, std::size_t& read) override {
    ssize_t result = -1;
    do {
      result = ::read(Descriptor(file), buffer, std::min<std::size_t>(size, SSIZE_MAX));
    } while (result < 0 && errno == EINTR);
    if (result < 0) return LastError();
    read = static_cast<std::size_t>(result);
    return 0;
  }

  std::u16string ResolveLinks(const std::u16string& path) override {
    // Bounded like the kernel's own limit, so a cycle of links ends.
    constexpr int kMaxLinks = 40;
    std::string current;
    if (!NativePath(path, current)) return path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
      struct stat info {};
      std::string target;
      if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
      if (!ReadLink(current, target) || target.empty()) break;
      if (target.front() != '/') target.insert(0, FolderOf(current));
      current = std::move(target);
    }
    return DecodeEscaped(current);
  }

  ErrorCode CheckReplaceable(const std::u16string& target) override {
    std::string native;
    if (!NativePath(target, native)) return EINVAL;
    struct stat info {};
    if (stat(native.c_str(), &info) != 0) return errno == ENOENT ? 0 : LastError();
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // Checked by hand, since root may write any file whatever its mode.
    if ((info.st_mode & 0222) == 0) return EACCES;
    if (faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0) return LastError();
    return 0;
  }

  ErrorCode CreateTemporary(const std::u16string& target, std::u16string& temporary,
                            FileHandle& file) override {
    // Keeps the temporary name within the system's limit for one name.
    constexpr std::size_t kMaxBaseLength = 200;
    constexpr int kAttempts = 100;
    std::string native;
    if (!NativePath(target, native)) return EINVAL;
    const std::string folder = FolderOf(native);
    const std::string base = native.substr(folder.size(), kMaxBaseLength);
    RemoveStaleTemporaries(folder);
    const std::string stem =
        folder + "." + base + std::string(kTemporaryTag) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::string name = stem + RandomSuffix();
      // Mode 0666 lets the umask decide for a result file that is new.
      const int descriptor =
          open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
      if (descriptor >= 0) {
        temporary = DecodeEscaped(name);
        file = descriptor;
        return 0;
      }
      if (errno != EEXIST && errno != EINTR) return LastError();
    }
    return EEXIST;
  }

  ErrorCode OpenForOverwrite(const std::u16string& target, FileHandle& file) override {
    std::string native;
    if (!NativePath(target, native)) return EINVAL;
    // Non-blocking, so that a named pipe is refused instead of waited for;
    // emptied only once it is known to be a file.
    int descriptor = -1;
    do {
      descriptor = open(native.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return LastError();
    struct stat info {};
    ErrorCode error = fstat(descriptor, &info) != 0 ? LastError() : 0;
    if (error == 0 && !S_ISREG(info.st_mode)) error = EINVAL;
    if (error == 0 && ftruncate(descriptor, 0) != 0) error = LastError();
    if (error != 0) {
      close(descriptor);
      return error;
    }
    file = descriptor;
    return 0;
  }

  ErrorCode Write(FileHandle file, const char* data, std::size_t size,
                  std::size_t& written) override {
    ssize_t result = -1;
    do {
      result = ::write(Descriptor(file), data, std::min<std::size_t>(size, SSIZE_MAX));
    } while (result < 0 && errno == EINTR);
    if (result < 0) return LastError();
    written = static_cast<std::size_t>(result);
    return 0;
  }

  ErrorCode Flush(FileHandle file) override {
    if (fsync(Descriptor(file)) == 0) return 0;
    return HasNothingToFlush(errno) ? 0 : LastError();
  }

  ErrorCode Close(FileHandle file) override {
    // On Linux the descriptor is gone even when close reports EINTR.
    if (close(Descriptor(file)) == 0 || errno == EINTR) return 0;
    return LastError();
  }

  ErrorCode CopyPermissions(const std::u16string& target,
                            const std::u16string& temporary) override {
    std::string nativeTarget;
    std::string nativeTemporary;
    if (!NativePath(target, nativeTarget) || !NativePath(temporary, nativeTemporary)) {
      return EINVAL;
    }
    struct stat info {};
    if (stat(nativeTarget.c_str(), &info) != 0) return errno == ENOENT ? 0 : LastError();
    if (geteuid() == 0 && chown(nativeTemporary.c_str(), info.st_uid, info.st_gid) != 0) {
      // Owner and group are kept where possible; the mode below still holds.
    }
    if (chmod(nativeTemporary.c_str(), info.st_mode & 07777) != 0) return LastError();
    return 0;
  }

  ErrorCode Replace(const std::u16string& source, const std::u16string& target) override {
    std::string nativeSource;
    std::string nativeTarget;
    if (!NativePath(source, nativeSource) || !NativePath(target, nativeTarget)) return EINVAL;
    return rename(nativeSource.c_str(), nativeTarget.c_str()) == 0 ? 0 : LastError();
  }

  ErrorCode FlushFolder(const std::u16string& path) override {
    std::string native;
    if (!NativePath(path, native)) return EINVAL;
    const std::string folder = FolderOf(native);
    const int descriptor =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be read is not flushed; the rename has happened all the same.
    if (descriptor < 0) return 0;
    const ErrorCode error = fsync(descriptor) == 0 ? 0 : LastError();
    close(descriptor);
    return HasNothingToFlush(static_cast<int>(error)) ? 0 : error;
  }

  ErrorCode Remove(const std::u16string& path) override {
    std::string native;
    if (!NativePath(path, native)) return EINVAL;
    return unlink(native.c_str()) == 0 ? 0 : LastError();
  }

  ErrorCode LockResult(const std::u16string& path, std::uint32_t waitMilliseconds,
                       FileHandle& lock) override {
    // The folder, since the save replaces the file itself: a lock on the old
    // file would not hold the new one. A folder can be locked while open for reading only.
    std::string native;
    if (!NativePath(ResolveLinks(path), native)) return EINVAL;
    const std::string folder = FolderOf(native);
    const int descriptor =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return LastError();
    // flock takes no time limit, so the wait asks again, at first often.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
    std::chrono::milliseconds pause(1);
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      const ErrorCode error = errno == EWOULDBLOCK ? 0 : LastError();
      const Clock::time_point now = Clock::now();
      if (error != 0 || now >= deadline) {
        close(descriptor);
        return error != 0 ? error : ETIMEDOUT;
      }
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    lock = descriptor;
    return 0;
  }

  ErrorCode Unlock(FileHandle lock) override {
    // Closing the folder's only descriptor releases its lock.
    return close(Descriptor(lock)) == 0 || errno == EINTR ? 0 : LastError();
  }

  ErrorCode CheckFolderTakesFile(const std::u16string& target) override {
    std::string native;
    if (!NativePath(target, native)) return EINVAL;
    const std::string folder = FolderOf(native);
    // Root passes, and may indeed create files in any folder it can reach.
    return faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0
               ? 0
               : LastError();
  }

  ErrorCode CheckOverwritable(const std::u16string& target) override {
    std::string native;
    if (!NativePath(target, native)) return EINVAL;
    struct stat info {};
    if (stat(native.c_str(), &info) != 0) return LastError();
    if (!S_ISREG(info.st_mode)) return EINVAL;
    return faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : LastError();
  }
};

// One unit mapped by ICU's simple case mapping; kept when the result is not one unit.
char16_t MapUnit(char16_t unit, UChar32 (*map)(UChar32)) {
  if (utf8::IsSurrogate(unit)) return unit;
  const UChar32 mapped = map(unit);
  if (mapped < 0 || mapped > 0xFFFF || utf8::IsSurrogate(static_cast<char32_t>(mapped)))
    return unit;
  return static_cast<char16_t>(mapped);
}

}  // namespace

// --- Code pages ---------------------------------------------------------------

namespace {

// ICU's conversions refuse a buffer of 2^30 units or more in one call.
constexpr std::size_t kIcuMaxUnits = std::size_t{1} << 28;

// Converts the whole input with convert (ucnv_toUnicode or ucnv_fromUnicode
// bound to a converter), in pieces that keep every call under ICU's limit.
// The output starts at one unit per input unit and grows by unitsPerInput
// for each input unit left whenever the code page gives more than that.
template <typename InputUnit, typename OutputUnit, typename Convert>
void ConvertInPieces(std::basic_string_view<InputUnit> input, std::basic_string<OutputUnit>& output,
                     std::size_t unitsPerInput, Convert convert) {
  output.resize(input.size() + 16);
  const InputUnit* source = input.data();
  const InputUnit* sourceEnd = input.data() + input.size();
  std::size_t done = 0;
  for (;;) {
    OutputUnit* target = output.data() + done;
    OutputUnit* targetLimit = output.data() + std::min(output.size(), done + kIcuMaxUnits);
    const InputUnit* sourceLimit =
        source + std::min(static_cast<std::size_t>(sourceEnd - source), kIcuMaxUnits);
    UErrorCode status = U_ZERO_ERROR;
    convert(&target, targetLimit, &source, sourceLimit,
            static_cast<UBool>(sourceLimit == sourceEnd), &status);
    done = static_cast<std::size_t>(target - output.data());
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      if (targetLimit == output.data() + output.size()) {
        output.resize(output.size() + static_cast<std::size_t>(sourceEnd - source) * unitsPerInput +
                      16);
      }
      continue;
    }
    if (Failed(status) || source == sourceEnd) break;
  }
  output.resize(done);
}

}  // namespace

std::u16string DecodeDefaultCodePage(std::string_view bytes) {
  std::u16string text;
  if (bytes.empty()) return text;
  const Converter converter = OpenDefaultConverter();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                      &status);
  // Nearly every code page gives at most one unit per byte; more grows the buffer.
  ConvertInPieces(bytes, text, 1,
                  [&converter](UChar** target, const UChar* targetLimit, const char** source,
                               const char* sourceLimit, UBool flush, UErrorCode* error) {
                    ucnv_toUnicode(converter.get(), target, targetLimit, source, sourceLimit,
                                   nullptr, flush, error);
                  });
  return text;
}

bool EncodeDefaultCodePage(std::u16string_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  const Converter converter = OpenDefaultConverter();
  bool substituted = false;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFallback(converter.get(), static_cast<UBool>(false));
  // "?" like Windows, and in every code page whose ASCII is ASCII.
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), SubstituteAndRecord, &substituted, nullptr, nullptr,
                        &status);
  const auto maxBytes = static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get()));
  ConvertInPieces(text, bytes, maxBytes,
                  [&converter](char** target, const char* targetLimit, const UChar** source,
                               const UChar* sourceLimit, UBool flush, UErrorCode* error) {
                    ucnv_fromUnicode(converter.get(), target, targetLimit, source, sourceLimit,
                                     nullptr, flush, error);
                  });
  return !substituted;
}

bool DefaultCodePageIsUtf8() { return CurrentCodePage().IsUtf8; }

CodePageSize DefaultCodePageSize() {
  const CodePage& codePage = CurrentCodePage();
  return {codePage.Name, codePage.MaxCharSize};
}

void SetDefaultCodePageForTesting(unsigned codePage) {
  if (codePage == 0) {
    codePageForTesting.reset();
    return;
  }
  const std::string number = std::to_string(codePage);
  std::vector<std::string> names;
  if (codePage == 65001) names.emplace_back("UTF-8");
  if (codePage == 20127) names.emplace_back("US-ASCII");
  names.push_back("windows-" + number);
  if (codePage == 936) names.emplace_back("GBK");
  names.push_back("cp" + number);
  names.push_back("ibm-" + number);
  for (const std::string& name : names) {
    if (auto known = KnownCodePage(name)) {
      codePageForTesting = std::move(known);
      return;
    }
  }
  throw std::invalid_argument("code page " + number + " is not known to ICU");
}

// --- Text for standard output and standard error ----------------------------------

std::string OutputBytes(std::u16string_view text) {
  if (DefaultCodePageIsUtf8()) return EncodeUtf8(text);
  std::string bytes;
  std::string piece;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const bool escaped =
        at < text.size() && text[at] >= kEscapeBase + 0x80 && text[at] <= kEscapeBase + 0xFF;
    if (at < text.size() && !escaped) continue;
    EncodeDefaultCodePage(text.substr(start, at - start), piece);
    bytes += piece;
    if (escaped) bytes += static_cast<char>(text[at] - kEscapeBase);
    start = at + 1;
  }
  return bytes;
}

// --- The program's own messages ---------------------------------------------------

namespace {

// The catalog's domain, and the user's LC_MESSAGES locale for gettext alone;
// none when that locale cannot be had, which leaves the messages English.
const char* messageDomain = nullptr;
locale_t messageLocale = static_cast<locale_t>(nullptr);

// The folder of the running program, or nothing when the system does not tell.
std::string ProgramFolder() {
  std::string program;
  if (!ReadLink("/proc/self/exe", program)) return {};
  return FolderOf(program);
}

}  // namespace

void OpenMessageCatalog(const char* domain, const BuiltInCatalog& /*builtIn*/) {
  messageDomain = domain;
  messageLocale = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
  if (messageLocale == static_cast<locale_t>(nullptr)) return;
  // Where the install puts it: bin/ and share/locale/ side by side.
  if (const std::string folder = ProgramFolder(); !folder.empty()) {
    bindtextdomain(domain, (folder + "../share/locale").c_str());
  }
  bind_textdomain_codeset(domain, "UTF-8");
}

std::u16string TranslatedMessage(const char* msgid) {
  if (messageLocale == static_cast<locale_t>(nullptr)) return DecodeUtf8Lenient(msgid);
  const locale_t previous = uselocale(messageLocale);
  const char* text = dgettext(messageDomain, msgid);
  uselocale(previous);
  return DecodeUtf8Lenient(text);
}

std::u16string TranslatedPlural(const char* singular, const char* plural, std::uint64_t count) {
  if (messageLocale == static_cast<locale_t>(nullptr)) {
    return DecodeUtf8Lenient(count == 1 ? singular : plural);
  }
  const locale_t previous = uselocale(messageLocale);
  const char* text = dngettext(messageDomain, singular, plural, static_cast<unsigned long>(count));
  uselocale(previous);
  return DecodeUtf8Lenient(text);
}

// --- Letter case --------------------------------------------------------------

char16_t UpperCaseUnit(char16_t unit) { return MapUnit(unit, u_toupper); }

char16_t LowerCaseUnit(char16_t unit) { return MapUnit(unit, u_tolower); }

// --- Paths --------------------------------------------------------------------

char16_t PathSeparator() { return u'/'; }

std::u16string_view PathDelimiters() { return u"/"; }

std::u16string FullPath(std::u16string_view fileName) {
  if (fileName.empty()) return std::u16string(fileName);
  std::u16string whole;
  if (fileName.front() != u'/') {
    whole = CurrentDirectory();
    if (whole.empty()) return std::u16string(fileName);
    whole += u'/';
  }
  whole += fileName;
  // Lexical, like GetFullPathNameW: "." and empty components go, ".." drops one.
  std::vector<std::u16string_view> parts;
  const std::u16string_view view(whole);
  std::size_t start = 0;
  while (start <= view.size()) {
    std::size_t end = view.find(u'/', start);
    if (end == std::u16string_view::npos) end = view.size();
    const std::u16string_view part = view.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::u16string full;
  for (const std::u16string_view part : parts) {
    full += u'/';
    full += part;
  }
  if (full.empty() || fileName.back() == u'/') full += u'/';
  return full;
}

std::u16string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return DecodeEscaped(buffer.data());
}

std::u16string PathFromNativeBytes(std::string_view bytes) { return DecodeEscaped(bytes); }

// --- Errors -------------------------------------------------------------------

std::u16string ErrorText(ErrorCode code) {
  std::array<char, 256> buffer{};
  const char* message =
      MessageOf(strerror_r(static_cast<int>(code), buffer.data(), buffer.size()), buffer.data());
  return TrimErrorText(DecodeDefaultCodePage(message));
}

ErrorCode AccessDeniedCode() { return EACCES; }

bool DeniesPermission(ErrorCode code) { return code == EACCES || code == EPERM; }

bool RefusesFileModes(ErrorCode code) {
  return code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP || code == EPERM;
}

ErrorCode TimedOutCode() { return ETIMEDOUT; }

// --- Memory -------------------------------------------------------------------

namespace {

constexpr std::size_t kHugePage = std::size_t{1} << 21U;

// Whole huge pages: the system lines up a mapping of such a size with them.
std::size_t MappedSize(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - kHugePage) throw std::bad_alloc();
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  const std::size_t size = MappedSize(bytes);
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only advice: where huge pages are off, the block is made of small ones.
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreeLarge(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) munmap(block, MappedSize(bytes));
}

void AdviseFilledWhole(void* block, std::size_t bytes) noexcept {
  // Advice rounds its range out to whole pages: only the huge pages that lie
  // within the block are named, so that no byte beyond it changes hands.
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  if (bytes > std::numeric_limits<std::uintptr_t>::max() - start) return;
  const std::uintptr_t first = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  const std::uintptr_t end = (start + bytes) & ~std::uintptr_t{kHugePage - 1};
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of the block's own pages
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void KeepFreedHeapForReuse() noexcept {
#ifdef __GLIBC__
  // A drop's common blocks are a file or its text, a few megabytes; a rarer,
  // larger one is mapped and given back as before, so the heap keeps 16 MiB at most.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  // The heap's end, where its next blocks come from, is advised as filled
  // whole: the many small blocks of a drop's first files then fault in huge
  // pages, not a small page apiece. A block below the threshold comes from
  // there, and once freed stays there, below the trim threshold. Once a
  // process: later drops take their blocks from what earlier ones freed.
  static const bool advised = [] {
    constexpr std::size_t kAdvised = std::size_t{6} << 20U;
    void* room = std::malloc(kAdvised);
    if (room == nullptr) return false;
    AdviseFilledWhole(room, kAdvised);
    std::free(room);
    return true;
  }();
  static_cast<void>(advised);
#endif
}

// --- Files --------------------------------------------------------------------

FileSystem& SystemFiles() {
  static PosixFiles files;
  return files;
}

}  // namespace tarnwick::platform
