// The one seam between the engine and the operating system. Everything the
// engine needs of the system (code pages, letter case, files, error texts,
// paths) goes through here; no other engine file knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// errno on POSIX, GetLastError() on Windows; 0 means success.
using ErrorCode = std::uint32_t;

// A file descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;

// --- Code pages ----------------------------------------------------------

// Decodes bytes in the default code page without an error check: bytes the
// code page does not map become its substitute character.
std::u16string DecodeDefaultCodePage(std::string_view bytes);

// Encodes text in the default code page. Characters the code page cannot
// represent become its substitute character; returns false when that
// happened (the bytes are complete either way).
bool EncodeDefaultCodePage(std::u16string_view text, std::string& bytes);

// True when the default code page is UTF-8 (its files then carry a mark).
bool DefaultCodePageIsUtf8();

// True when the default code page gives one code unit for every byte and maps
// each byte below 0x80 to the same code unit, so that its text decodes piece
// by piece wherever it is cut at such a byte. False for UTF-8 and the
// multi-byte code pages, whose trail bytes may look like ASCII.
bool DefaultCodePageIsSingleByteAscii();

// True when the default code page decodes each byte below 0x80, taken by
// itself, to the same code unit.
bool DefaultCodePageMapsAsciiToItself();

// The default code page as the checks built on its conversion see it.
struct CodePageSize {
  // Tells this code page from every other one, so that answers can be kept per code page.
  std::string Name;
  // The most bytes one character takes in it: 1 for the single-byte code pages.
  std::size_t MaxCharSize = 0;
};

CodePageSize DefaultCodePageSize();

// --- Text for standard output and standard error -----------------------------

// The bytes of text for a stream that takes bytes (a file, a pipe, a POSIX
// terminal). POSIX: in the character set of the locale's LC_CTYPE
// (nl_langinfo(CODESET)), which is the default code page: UTF-8 there as
// EncodeUtf8 gives it; in any other set through the code page's conversion,
// a character the set lacks becoming its substitute, and a code unit that
// stands for a byte of a name (PathFromNativeBytes) becoming that byte again.
// Windows: UTF-8.
std::string OutputBytes(std::u16string_view text);

// --- The program's own messages -------------------------------------------------

// One message of a catalog: the English text (UTF-8; a plural message's
// singular) and its translation (its one form, for a language of one form).
struct CatalogMessage {
  std::string_view Id;
  std::string_view Text;
};

// A catalog compiled into a program, as Windows programs carry their texts:
// the language it translates into, as gettext names it ("zh_CN"), and its
// messages sorted by Id, byte by byte.
struct BuiltInCatalog {
  std::string_view Language;
  std::span<const CatalogMessage> Messages;
};

// The translation of an Id in a built-in catalog, or nothing.
std::optional<std::string_view> FindBuiltInMessage(const BuiltInCatalog& catalog,
                                                   std::string_view id);

// The catalog language a Windows UI language (a LANGID) picks: "zh_CN" for
// every Chinese one (simplified and traditional alike), else nothing.
std::string_view CatalogLanguageOf(std::uint16_t uiLanguage);

// Opens the program's catalog in the user's language; until then, and where
// the user's language has none, messages stay English. POSIX: gettext's
// catalog of the domain, share/locale/LANGUAGE/LC_MESSAGES/DOMAIN.mo beside
// the program's folder (its "../share/locale"), in the language gettext
// picks from LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Only the messages are
// in that locale: the process keeps the C locale, so the system's own error
// texts stay as they are. Windows: builtIn, when the user's UI language
// (GetUserDefaultUILanguage) picks its language.
void OpenMessageCatalog(const char* domain, const BuiltInCatalog& builtIn);

// A message in the user's language: its translation, or the English msgid.
std::u16string TranslatedMessage(const char* msgid);
// The form of a plural message for count: English picks singular for 1.
std::u16string TranslatedPlural(const char* singular, const char* plural, std::uint64_t count);

// --- Letter case ---------------------------------------------------------

// Unicode upper case of one UTF-16 code unit taken by itself; a code unit
// without a single-unit upper-case form comes back unchanged.
char16_t UpperCaseUnit(char16_t unit);

// Unicode lower case of one UTF-16 code unit taken by itself.
char16_t LowerCaseUnit(char16_t unit);

// --- Paths ---------------------------------------------------------------

// The separator that joins a folder and a file name ('\\' or '/').
char16_t PathSeparator();

// The code units that end an extension scan from the end of a path:
// "\\:" on Windows, "/" on POSIX (the full stop is the caller's business).
std::u16string_view PathDelimiters();

// The full path of a file name, completed against the current directory
// when it is relative. Never fails: on error the name comes back unchanged.
std::u16string FullPath(std::u16string_view fileName);

// The process's current directory, read whole whatever its length.
std::u16string CurrentDirectory();

// Text of a path the system hands over as bytes (a POSIX command line). On
// POSIX, bytes that are not UTF-8 become U+DC80 + byte, and the file
// functions turn such code units back into the same bytes, so every name
// round-trips. On Windows the bytes are taken as UTF-8.
std::u16string PathFromNativeBytes(std::string_view bytes);

// --- Errors --------------------------------------------------------------

// The system's own text for an error code, with trailing code units up to
// U+0020 and trailing full stops removed.
std::u16string ErrorText(ErrorCode code);

// The error code that stands for "access denied" (EACCES, ERROR_ACCESS_DENIED).
ErrorCode AccessDeniedCode();

// True for the codes that refuse permission (EACCES and EPERM, ERROR_ACCESS_DENIED).
bool DeniesPermission(ErrorCode code);

// True for the codes by which a file system refuses to give a file a mode or
// attributes it cannot keep (FAT through FUSE): ENOSYS, ENOTSUP, EOPNOTSUPP,
// and EPERM, which CopyPermissions meets there only, since it sets the mode
// of a file the run made itself; ERROR_NOT_SUPPORTED and
// ERROR_INVALID_FUNCTION on Windows.
bool RefusesFileModes(ErrorCode code);

// The error code of a wait that ran out (ETIMEDOUT, ERROR_TIMEOUT).
ErrorCode TimedOutCode();

// --- Locks -----------------------------------------------------------------

// Test seam, not a setting: the process tests shorten the wait for a result
// lock through the environment variable TARNWICK_TEST_LOCK_WAIT_MS, so that
// they need not wait the full limit. Returns its value in milliseconds when it
// holds a number below wait, else wait: it can only shorten a wait. It stays
// in the programs, since those tests run the programs themselves.
std::uint32_t LockWaitForTesting(std::uint32_t wait);

// --- Memory --------------------------------------------------------------

// A block of at least bytes of zeroed memory straight from the system, for
// the merge's largest arrays (its table, its records, the result's text).
// POSIX asks for huge pages where the system grants them, so that a drop of
// a million keys takes one fault per 2 MiB it fills instead of one per
// 4 KiB. Throws std::bad_alloc when the system refuses.
void* AllocateLarge(std::size_t bytes);

// Gives back a block that AllocateLarge made with the same size.
void FreeLarge(void* block, std::size_t bytes) noexcept;

// Advises the system that a block from the heap, not filled yet, is about to
// be filled whole: the huge pages within it may then back it, as they back
// AllocateLarge's blocks. For the few buffers of a drop that grow to many
// megabytes (a file's bytes, the result's text and its encoded bytes), which
// the heap takes in small pages, a fault apiece. Changes no byte; a block
// that holds no whole huge page is left as it is, and so is every block on
// Windows, which has no such advice.
void AdviseFilledWhole(void* block, std::size_t bytes) noexcept;

// Asks the heap to keep what it frees for the next blocks of a few megabytes
// (a file's bytes, its decoded text), where it would give them back to the
// system or take them from it anew, file after file: every page of a block
// new to the process is a fault, which the system answers by clearing it.
// POSIX (glibc) keeps blocks of up to 8 MiB on its heap and up to 16 MiB of
// free memory at the heap's end, and advises 6 MiB at that end as filled
// whole (AdviseFilledWhole), where the many small blocks of a drop's first
// file then come from; the Windows heap has no such setting.
void KeepFreedHeapForReuse() noexcept;

// --- Files ---------------------------------------------------------------

enum class FileKind { Missing, File, Directory, Other };

// The file operations, behind an interface so that tests can inject faults.
// Every operation returns 0 on success or the system's error code.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What a path names, following symbolic links (a dangling link is Missing).
  virtual FileKind Kind(const std::u16string& path) = 0;

  // Opens an existing file for reading; others may read it but not write it.
  virtual ErrorCode OpenForReading(const std::u16string& path, FileHandle& file) = 0;

  // Size in bytes of an open file (a hint: reading goes on to the real end).
  virtual ErrorCode Size(FileHandle file, std::uint64_t& size) = 0;

  // Reads up to size bytes; read is 0 at the end of the file.
  virtual ErrorCode Read(FileHandle file, char* buffer, std::size_t size, std::size_t& read) = 0;

  // The path a save must replace: the final target of a chain of symbolic
  // links, so that a link stays a link; the path itself otherwise.
  virtual std::u16string ResolveLinks(const std::u16string& path) = 0;

  // 0 when an existing target may be replaced, AccessDeniedCode() when it is
  // marked read-only (on POSIX: its mode grants no write permission, checked
  // explicitly so that it holds for root too). A missing target gives 0.
  virtual ErrorCode CheckReplaceable(const std::u16string& target) = 0;

  // Creates a new, empty temporary file in the target's folder, opened for
  // writing with no sharing, and reports its path. First removes the
  // temporary files in that folder that runs killed during a save left, those
  // whose process is gone.
  virtual ErrorCode CreateTemporary(const std::u16string& target, std::u16string& temporary,
                                    FileHandle& file) = 0;

  // Opens an existing file for writing with no sharing and empties it, so that
  // it keeps its owner, permissions and links; never creates one, and refuses
  // what is not a file.
  virtual ErrorCode OpenForOverwrite(const std::u16string& target, FileHandle& file) = 0;

  // Writes up to size bytes; written may be less than size.
  virtual ErrorCode Write(FileHandle file, const char* data, std::size_t size,
                          std::size_t& written) = 0;

  // Flushes written data to the disk.
  virtual ErrorCode Flush(FileHandle file) = 0;

  // Closes a file opened by this interface.
  virtual ErrorCode Close(FileHandle file) = 0;

  // Gives the temporary file the permissions of an existing target (so a
  // replacement keeps them); nothing to do when the target is missing. A file
  // system without modes refuses it (RefusesFileModes).
  virtual ErrorCode CopyPermissions(const std::u16string& target,
                                    const std::u16string& temporary) = 0;

  // Replaces target by source in one step (rename / MoveFileExW).
  virtual ErrorCode Replace(const std::u16string& source, const std::u16string& target) = 0;

  // Flushes the folder of a file just put in place, so that the rename
  // outlives a power cut; 0 where the folder cannot be opened or its file
  // system cannot flush a folder.
  virtual ErrorCode FlushFolder(const std::u16string& path) = 0;

  // Removes a file.
  virtual ErrorCode Remove(const std::u16string& path) = 0;

  // Takes the exclusive lock of a result file, held against every process of
  // the user, waiting up to waitMilliseconds while another holder has it, and
  // returns TimedOutCode() when that wait runs out. The lock is that of the
  // file a save to path replaces (links resolved). POSIX locks the file's
  // folder, so results in one folder share a lock; Windows names a mutex
  // after the file's full path, whose holder is the calling thread. A lock
  // dies with its process.
  virtual ErrorCode LockResult(const std::u16string& path, std::uint32_t waitMilliseconds,
                               FileHandle& lock) = 0;

  // Releases a lock that LockResult took.
  virtual ErrorCode Unlock(FileHandle lock) = 0;

  // Asks, writing nothing, whether CreateTemporary could create a file in the
  // target's folder: 0 when the folder exists and grants the caller the right
  // to add a file, else the error that refuses it.
  virtual ErrorCode CheckFolderTakesFile(const std::u16string& target) = 0;

  // Asks, writing nothing, whether OpenForOverwrite could open an existing
  // target: 0 when it is a file the caller may write, else the error.
  virtual ErrorCode CheckOverwritable(const std::u16string& target) = 0;
};

// The file system in use: the system's own unless a test installed another.
FileSystem& Files();

// The system's own file system, for tests that wrap it.
FileSystem& SystemFiles();

}  // namespace tarnwick::platform
