// A writable ok.txt in a folder that refuses new files: the save falls back
// to overwriting ok.txt in place, which keeps its owner, permissions and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/drop_intake.h"
#include "base/failure.h"
#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/merge_program.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using platform::ErrorCode;
using platform::FileHandle;
using test::ScratchDir;

// Dropped together, x=5 and x=1 add up to x=6, the line the tests look for after a save. The
// result keeps the empty line at the end of kOld, so without a byte order mark it has the same 16
// bytes in length as the old text.
constexpr std::string_view kOld = "[Total]\r\nx=5\r\n\r\n";
constexpr std::string_view kInput = "[Total]\r\nx=1\r\n";

// Writes the drop MessageOfDrop runs: ok.txt holding kOld and in.txt kInput;
// returns the path of ok.txt.
std::u16string WriteDrop(const ScratchDir& dir) {
  std::u16string output = dir.File(u"ok.txt");
  test::WriteBytes(output, kOld);
  test::WriteBytes(dir.File(u"in.txt"), kInput);
  return output;
}

// Drops the folder's ok.txt and in.txt into ok.txt through the given file
// system; the failure's message, empty when the drop succeeds.
std::u16string MessageOfDrop(platform::FileSystem& files, const ScratchDir& dir,
                             const MergeOptions& options = MergeOptions{}) {
  // ok.txt is both the first file dropped and the output, so its old x=5 counts towards the sum.
  const std::u16string output = dir.File(u"ok.txt");
  // The scope has to outlive the drop: the save must meet the refusals of the given files, not the
  // plain system's.
  const test::FilesScope scope(files);
  try {
    RunDrop(
        {output, dir.File(u"in.txt")}, output, NativePathRules(), [](const std::u16string&) {},
        options);
  } catch (const Failure& failure) {
    // Only a Failure becomes a message; an exception of another type leaves this function and
    // fails the test.
    return failure.Message();
  }
  return {};
}

// --- Injected: the folder refuses the temporary file ---------------------------

// An error that refuses no permission: the disk is full.
#ifdef _WIN32
constexpr ErrorCode kDiskFull = ERROR_DISK_FULL;
#else
constexpr ErrorCode kDiskFull = ENOSPC;
#endif

// Permission and PermissionThenWriteFails refuse the temporary file with the access error, which
// sends the save to the overwrite in place; the second then lets one write through and fails the
// next. DiskFull refuses with kDiskFull, where no overwrite is tried and the save ends with the
// create error.
enum class Refusal { Permission, PermissionThenWriteFails, DiskFull };

// The system's files, whose folder refuses every temporary file.
class RefusingFiles : public test::ForwardingFiles {
 public:
  explicit RefusingFiles(Refusal refusal) : refusal_(refusal) {}

  // Files opened and not yet closed. It has to be back at 0 after a drop, whether that succeeded
  // or failed.
  int Open = 0;

  // Neither the name nor the handle is set, and Open stays as it is, since there is no file to
  // close.
  ErrorCode CreateTemporary(const std::u16string&, std::u16string&, FileHandle&) override {
    return refusal_ == Refusal::DiskFull ? kDiskFull : platform::AccessDeniedCode();
  }
  // The dry run's question meets the same refusal.
  ErrorCode CheckFolderTakesFile(const std::u16string&) override {
    return refusal_ == Refusal::DiskFull ? kDiskFull : platform::AccessDeniedCode();
  }
  ErrorCode OpenForReading(const std::u16string& path, FileHandle& file) override {
    const ErrorCode error = System().OpenForReading(path, file);
    // A failed open gives no handle to close, so only a success counts.
    Open += error == 0 ? 1 : 0;
    return error;
  }
  ErrorCode OpenForOverwrite(const std::u16string& target, FileHandle& file) override {
    const ErrorCode error = System().OpenForOverwrite(target, file);
    Open += error == 0 ? 1 : 0;
    return error;
  }
  ErrorCode Write(FileHandle file, const char* data, std::size_t size,
                  std::size_t& written) override {
    // The count runs only in this mode, because && stops at the first false operand. The first
    // write passes with writes_ at 1; the second finds 2 and fails, when up to 4 bytes are already
    // in the file.
    if (refusal_ == Refusal::PermissionThenWriteFails && ++writes_ > 1) return kDiskFull;
    // At most 4 bytes go out in a call, so the caller must go on from what written tells it. The
    // 16 bytes of the merged result need at least four calls, which also ensures that a second
    // write comes to be refused.
    return System().Write(file, data, std::min<std::size_t>(size, 4), written);
  }
  ErrorCode Close(FileHandle file) override {
    // Counted before the system answers, so a close that reports an error still counts as one.
    --Open;
    return System().Close(file);
  }

 private:
  // Set once by the test's row; it decides both the error for the temporary file and whether later
  // writes fail.
  Refusal refusal_;
  int writes_ = 0;
};

struct RefusalCase {
  const char* Name;
  Refusal Injected;
  const char* Message;  // empty when the save succeeds; "create" for the create error
};

class RefusedTemporary : public testing::TestWithParam<RefusalCase> {};

// The second name link.txt shows which way the save went. An overwrite in place changes the one
// file under both names; a temporary file renamed over ok.txt would leave link.txt with the old
// bytes.
TEST_P(RefusedTemporary, OverwritesInPlaceOrFailsAsDescribed) {
  const RefusalCase& c = GetParam();
  // The expected bytes start without a byte order mark, so the code page is fixed here rather than
  // left to the machine's default.
  const test::CodePageScope codePage(1252);
  ScratchDir dir;
  const std::u16string output = WriteDrop(dir);
  fs::create_hard_link(test::PathOf(output), dir.Path() / "link.txt");
#ifdef _WIN32
  // An attribute that a newly created file would not have, so finding it afterwards shows that it
  // was kept.
  ASSERT_NE(SetFileAttributesW(fs::path(dir.Path() / "ok.txt").c_str(), FILE_ATTRIBUTE_HIDDEN),
            FALSE);
#else
  // Owner and others may read and write, the group may not: a mode a new file would hardly get by
  // default, so a replacement would show.
  fs::permissions(test::PathOf(output), fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::others_read | fs::perms::others_write);
#endif
  const auto permissions = fs::status(test::PathOf(output)).permissions();
  // Taken once link.txt exists, so that any name added later comes from the drop.
  const auto before = test::FolderNames(dir.Path());
  RefusingFiles files(c.Injected);
  const std::u16string message = MessageOfDrop(files, dir);
  EXPECT_EQ(files.Open, 0) << "every file opened is closed again";
  EXPECT_EQ(test::FolderNames(dir.Path()), before) << "nothing is created";
  const std::string expected = std::string(c.Message);
  if (expected.empty()) {
    EXPECT_EQ(message, u"");
    EXPECT_EQ(test::ReadBytes(output), "[Total]\r\nx=6\r\n\r\n");
  } else if (expected == "create") {
    EXPECT_EQ(message, test::CannotCreateMessage(output, kDiskFull));
    EXPECT_EQ(test::ReadBytes(output), kOld);
  } else {
    // Only the failing write gets here. The content of ok.txt is left unchecked, since the first
    // write has already gone into it by then.
    EXPECT_EQ(EncodeUtf8(message), expected);
  }
  EXPECT_TRUE(fs::equivalent(test::PathOf(output), dir.Path() / "link.txt")) << "one file";
  // This holds after a failed write too: whatever was written is seen under both names.
  EXPECT_EQ(test::ReadBytes(dir.Path() / "link.txt"), test::ReadBytes(output));
  EXPECT_EQ(fs::status(test::PathOf(output)).permissions(), permissions);
#ifdef _WIN32
  EXPECT_NE(GetFileAttributesW(fs::path(dir.Path() / "ok.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
#endif
}

// The dry run foresees the fallback and the refusal, but not a write that
// fails later: that only a write can tell.
TEST_P(RefusedTemporary, DryRunForeseesTheFallbackAndTheRefusal) {
  const RefusalCase& c = GetParam();
  ScratchDir dir;
  const std::u16string output = WriteDrop(dir);
  const auto before = test::FolderNames(dir.Path());
  RefusingFiles files(c.Injected);
  // These options make the drop a dry run, which asks CheckFolderTakesFile instead of creating a
  // temporary file.
  const std::u16string message = MessageOfDrop(files, dir, MergeOptions{nullptr, false});
  EXPECT_EQ(files.Open, 0) << "every file opened is closed again";
  EXPECT_EQ(test::FolderNames(dir.Path()), before) << "nothing is created";
  EXPECT_EQ(test::ReadBytes(output), kOld) << "nothing is written";
  if (std::string(c.Message) == "create") {
    EXPECT_EQ(message, test::CannotCreateMessage(output, kDiskFull));
  } else {
    // The row whose write fails lands here as well, and so expects no message, although its save
    // ends with one.
    EXPECT_EQ(message, u"");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Save, RefusedTemporary,
    testing::Values(RefusalCase{"ForLackOfPermission", Refusal::Permission, ""},
                    RefusalCase{"ThenAWriteFails", Refusal::PermissionThenWriteFails,
                                "Stream write error"},
                    RefusalCase{"ForAnotherReason", Refusal::DiskFull, "create"}),
    test::RowName());

// --- Injected: the file system refuses the temporary file a mode ---------------

#ifdef _WIN32
constexpr ErrorCode kNoModes = ERROR_NOT_SUPPORTED;
constexpr ErrorCode kModeDenied = ERROR_ACCESS_DENIED;
#else
constexpr ErrorCode kNoModes = ENOSYS;
constexpr ErrorCode kModeDenied = EACCES;
#endif

// The system's files on a file system without modes: setting the temporary
// file's mode fails with the given error.
class ModelessFiles : public test::ForwardingFiles {
 public:
  explicit ModelessFiles(ErrorCode refusal) : refusal_(refusal) {}

  // Attempts to overwrite in place, counted before the system answers, so a failed one would show
  // as well.
  int Overwrites = 0;

  // As the system's: nothing to set when the target is missing.
  ErrorCode CopyPermissions(const std::u16string& target, const std::u16string&) override {
    // With no target there are no permissions to copy, so a first save passes even on these files;
    // an existing ok.txt meets the refusal.
    return System().Kind(target) == platform::FileKind::Missing ? 0 : refusal_;
  }
  ErrorCode OpenForOverwrite(const std::u16string& target, FileHandle& file) override {
    ++Overwrites;
    return System().OpenForOverwrite(target, file);
  }

 private:
  ErrorCode refusal_;
};

struct ModeCase {
  const char* Name;
  ErrorCode Refusal;
  bool InPlace;  // else the save fails with the create error
};

// googletest finds this by the type's namespace and prints the row's name in its reports instead
// of the raw bytes.
void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.Name; }

// The error decides the way here: one that says the file system has no modes leads to the
// overwrite, while a plain lack of access fails the save. For creating the temporary file it is
// the other way round, as lack of access is what allows the overwrite there.
class RefusedMode : public testing::TestWithParam<ModeCase> {};

TEST_P(RefusedMode, OverwritesInPlaceWhenTheFileSystemHasNoModes) {
  const ModeCase& c = GetParam();
  const test::CodePageScope codePage(1252);
  ScratchDir dir;
  const std::u16string output = WriteDrop(dir);
  const auto before = test::FolderNames(dir.Path());
  ModelessFiles files(c.Refusal);
  const std::u16string message = MessageOfDrop(files, dir);
  // Here the temporary file is created before its mode is refused, so it has to be removed again
  // both when the save falls back and when it fails.
  EXPECT_EQ(test::FolderNames(dir.Path()), before) << "no temporary file is left";
  EXPECT_EQ(files.Overwrites, c.InPlace ? 1 : 0);
  if (c.InPlace) {
    EXPECT_EQ(message, u"");
    EXPECT_EQ(test::ReadBytes(output), "[Total]\r\nx=6\r\n\r\n");
  } else {
    EXPECT_EQ(message, test::CannotCreateMessage(output, c.Refusal));
    EXPECT_EQ(test::ReadBytes(output), kOld);
  }
}

// No ok.txt is written beforehand, so CopyPermissions finds the target missing and returns 0 even
// with kNoModes.
TEST(RefusedMode, ANewResultNeedsNoModeAndIsCreated) {
  const test::CodePageScope codePage(1252);
  ScratchDir dir;
  const std::u16string output = dir.File(u"ok.txt");
  test::WriteBytes(dir.File(u"in.txt"), kInput);
  ModelessFiles files(kNoModes);
  {
    const test::FilesScope scope(files);
    // No failure is caught here, so one would fail the test by itself.
    RunDrop({dir.File(u"in.txt")}, output, NativePathRules(), [](const std::u16string&) {});
  }
  EXPECT_EQ(files.Overwrites, 0) << "the first save goes through the temporary file";
  // There is no old value to add, so x stays 1. The empty line at the end is the program's own, as
  // kInput has none.
  EXPECT_EQ(test::ReadBytes(output), "[Total]\r\nx=1\r\n\r\n");
}

// The refusals of a file system without modes, and one of another kind.
const ModeCase kModeCases[] = {
#ifndef _WIN32
    {"NotSupported", EOPNOTSUPP, true},
    {"NotPermittedOnItsOwnFile", EPERM, true},
#else
    {"InvalidFunction", ERROR_INVALID_FUNCTION, true},
#endif
    {"NotImplemented", kNoModes, true},
    {"ForLackOfAccess", kModeDenied, false},
};

INSTANTIATE_TEST_SUITE_P(Save, RefusedMode, testing::ValuesIn(kModeCases), test::RowName());

// --- Real: an unprivileged user and a folder without write permission -----------

#ifndef _WIN32
struct UnprivilegedCase {
  const char* Name;
  bool ResultExists;
  // Not used when ResultExists is false.
  fs::perms ResultMode;
  bool Saves;  // else it fails with the create error
};

class UnprivilegedUser : public testing::TestWithParam<UnprivilegedCase> {};

// Leaves the folder readable and searchable by everyone, writable by no one.
void RefuseNewFiles(const fs::path& folder) {
  // This replaces the whole mode, so the owner loses the right to write too. It has to come after
  // the folder's files are made, and it binds only a user without privileges, as root passes over
  // these bits.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
}

TEST_P(UnprivilegedUser, InAFolderWithoutWritePermission) {
  const UnprivilegedCase& c = GetParam();
  ScratchDir dir;
  // The program's output goes to a folder of its own: it could not be created in the closed one,
  // and would change the names compared there.
  ScratchDir capture;
  test::WriteBytes(dir.Path() / "in.txt", kInput);
  if (c.ResultExists) {
    test::WriteBytes(dir.Path() / "ok.txt", kOld);
    fs::create_hard_link(dir.Path() / "ok.txt", dir.Path() / "link.txt");
    fs::permissions(dir.Path() / "ok.txt", c.ResultMode);
  }
  test::ProgramSetup setup{
      .WorkDir = dir.Path(), .Out = capture.Path() / "out.txt", .Err = capture.Path() / "err.txt"};
  if (!test::RunsUnprivileged(setup)) GTEST_SKIP() << "this system has no user nobody";
  struct stat before {};
  if (c.ResultExists) {
    // Taken after the link and the mode are set, so the comparison at the end sees only what the
    // program changed.
    ASSERT_EQ(stat((dir.Path() / "ok.txt").c_str(), &before), 0);
  }
  RefuseNewFiles(dir.Path());
  const auto names = test::FolderNames(dir.Path());

  const int status = test::RunMergeProgram({u"ok.txt", u"in.txt"}, setup);
  const std::string err = test::ReadBytes(setup.Err);

  EXPECT_EQ(test::FolderNames(dir.Path()), names) << "nothing is created";
  if (!c.Saves) {
    EXPECT_EQ(status, 1);
    // The arguments are relative to the working folder, yet the expected message is built from the
    // full path; the program adds a full stop and a line end.
    EXPECT_EQ(err, EncodeUtf8(test::CannotCreateMessage(dir.File(u"ok.txt"),
                                                        platform::AccessDeniedCode())) +
                       ".\n");
    if (c.ResultExists) {
      EXPECT_EQ(test::ReadBytes(dir.Path() / "ok.txt"), kOld);
    }
    return;
  }
  EXPECT_EQ(status, 0) << err;
  // The program is a process of its own and uses the system's code page. Where that is UTF-8 the
  // saved file starts with the byte order mark, though the old one had none.
  const std::string mark = platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : "";
  EXPECT_EQ(test::ReadBytes(dir.Path() / "ok.txt"), mark + "[Total]\r\nx=6\r\n\r\n");
  EXPECT_EQ(test::ReadBytes(dir.Path() / "link.txt"), mark + "[Total]\r\nx=6\r\n\r\n");
  struct stat after {};
  ASSERT_EQ(stat((dir.Path() / "ok.txt").c_str(), &after), 0);
  // A file renamed into place would bring its own inode number.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a replacement";
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  // ok.txt and link.txt are still the two names of one file.
  EXPECT_EQ(after.st_nlink, 2u);
}

// The dry run asks the same folder, writing nothing: it fails where the save
// fails, and succeeds where the in-place overwrite would save.
TEST_P(UnprivilegedUser, DryRunFailsWhereTheSaveFails) {
  const UnprivilegedCase& c = GetParam();
  ScratchDir dir;
  ScratchDir capture;
  test::WriteBytes(dir.Path() / "in.txt", kInput);
  if (c.ResultExists) {
    test::WriteBytes(dir.Path() / "ok.txt", kOld);
    fs::permissions(dir.Path() / "ok.txt", c.ResultMode);
  }
  test::ProgramSetup setup{
      .WorkDir = dir.Path(), .Out = capture.Path() / "out.txt", .Err = capture.Path() / "err.txt"};
  if (!test::RunsUnprivileged(setup)) GTEST_SKIP() << "this system has no user nobody";
  struct stat before {};
  if (c.ResultExists) {
    ASSERT_EQ(stat((dir.Path() / "ok.txt").c_str(), &before), 0);
  }
  RefuseNewFiles(dir.Path());
  const auto names = test::FolderNames(dir.Path());

  const int status = test::RunMergeProgram({u"--dry-run", u"ok.txt", u"in.txt"}, setup);
  const std::string err = test::ReadBytes(setup.Err);
  const std::string out = test::ReadBytes(setup.Out);

  EXPECT_EQ(test::FolderNames(dir.Path()), names) << "nothing is created";
  // An existing result shows its old value, as in "[Total] x: 5 -> ", and a missing one shows
  // "new". This is expected before the outcome is looked at, so a run that ends with status 1 must
  // print it too.
  EXPECT_NE(out.find("  [Total] x: " + std::string(c.ResultExists ? "5" : "new") + " -> "),
            std::string::npos)
      << "the changes are shown either way:\n"
      << out;
  if (c.ResultExists) {
    EXPECT_EQ(test::ReadBytes(dir.Path() / "ok.txt"), kOld);
    struct stat after {};
    ASSERT_EQ(stat((dir.Path() / "ok.txt").c_str(), &after), 0);
    // Neither touched nor replaced: the time of the last change and the inode number both stay.
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  if (c.Saves) {
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, EncodeUtf8(test::CannotCreateMessage(dir.File(u"ok.txt"),
                                                        platform::AccessDeniedCode())) +
                       ".\n");
  }
}

// The program may run as a user who does not own ok.txt, so the right to write has to reach the
// others too.
constexpr fs::perms kEveryoneReadsAndWrites = fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::group_write |
                                              fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms kEveryoneReads =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// The folder refuses new files in each row, so only a result that can itself be written is saved.
// A read-only one refuses the overwrite as well, and a missing one leaves nothing to overwrite.
INSTANTIATE_TEST_SUITE_P(
    Save, UnprivilegedUser,
    testing::Values(UnprivilegedCase{"WritableResultIsOverwrittenInPlace", true,
                                     kEveryoneReadsAndWrites, true},
                    UnprivilegedCase{"ReadOnlyResultFails", true, kEveryoneReads, false},
                    UnprivilegedCase{"MissingResultFails", false, fs::perms::none, false}),
    test::RowName());
#endif

}  // namespace
}  // namespace tarnwick
