// Faults injected through the platform seam, and real ones, each through a
// whole drop: the described message, ok.txt byte for byte as it was, no
// temporary file left, every handle closed (and, under ASan, no leak).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/drop_intake.h"
#include "base/failure.h"
#include "platform/platform.h"
#include "tests/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using platform::ErrorCode;
using platform::FileHandle;
using platform::FileKind;
using test::ScratchDir;

enum class Fault {
  None,
  ReadOfInputFails,   // a read of a.txt after its open
  ReadOfResultFails,  // a read of the existing ok.txt after its open
  WriteTakesPartThenFails,
  WriteTakesNone,
  WriteTakesOneByteEachTime,  // no failure: every write is continued
  ReplaceFails,
  TemporaryCannotBeCreated,  // for lack of permission, so ok.txt is overwritten in place
  TemporaryAndOverwriteRefused,
  InputRemovedAfterKind,  // a.txt vanishes between the look and the open
};

// The system's files, with one fault switched on and every handle tracked.
class FaultyFiles : public test::ForwardingFiles {
 public:
  // The victim is the path that the read faults and the removal act on; the other faults ignore
  // it. It is compared as a plain string, so it has to be spelled exactly as the drop passes it to
  // these methods.
  FaultyFiles(Fault fault, std::u16string victim) : fault_(fault), victim_(std::move(victim)) {}

  // Gains a handle on each successful open or create and loses it in Close, so whatever is left
  // after a drop is a file that nobody closed. Failed opens are not entered, as they give no
  // handle to close.
  std::set<FileHandle> OpenHandles;

  FileKind Kind(const std::u16string& path) override {
    const FileKind kind = System().Kind(path);
    // The look comes first and its answer is returned unchanged, so the caller still believes in
    // the file when it goes on to open it.
    if (fault_ == Fault::InputRemovedAfterKind && path == victim_) System().Remove(path);
    return kind;
  }
  ErrorCode OpenForReading(const std::u16string& path, FileHandle& file) override {
    const ErrorCode error = System().OpenForReading(path, file);
    if (error == 0) {
      OpenHandles.insert(file);
      // Read is given a handle and no path, so the victim's handle is noted here for Read to
      // recognise.
      if (path == victim_) victimHandle_ = file;
    }
    return error;
  }
  ErrorCode Read(FileHandle file, char* buffer, std::size_t size, std::size_t& read) override {
    const bool failing = fault_ == Fault::ReadOfInputFails || fault_ == Fault::ReadOfResultFails;
    // Both read faults do the same thing here; whether an input or the old result fails depends on
    // the victim the test passed in.
    if (failing && file == victimHandle_) {
      read = 0;
      return platform::AccessDeniedCode();
    }
    return System().Read(file, buffer, size, read);
  }
  ErrorCode CreateTemporary(const std::u16string& target, std::u16string& temporary,
                            FileHandle& file) override {
    // Returns before the system is asked, so no temporary file exists and no handle is tracked.
    // What happens next depends on OpenForOverwrite, which refuses under the second of these
    // faults only.
    if (fault_ == Fault::TemporaryCannotBeCreated ||
        fault_ == Fault::TemporaryAndOverwriteRefused) {
      return platform::AccessDeniedCode();
    }
    const ErrorCode error = System().CreateTemporary(target, temporary, file);
    if (error == 0) OpenHandles.insert(file);
    return error;
  }
  ErrorCode OpenForOverwrite(const std::u16string& target, FileHandle& file) override {
    if (fault_ == Fault::TemporaryAndOverwriteRefused) return platform::AccessDeniedCode();
    const ErrorCode error = System().OpenForOverwrite(target, file);
    if (error == 0) OpenHandles.insert(file);
    return error;
  }
  ErrorCode Write(FileHandle file, const char* data, std::size_t size,
                  std::size_t& written) override {
    // Counts the calls over the whole life of this object and not per file, so a test that needs a
    // fresh count needs a new FaultyFiles.
    ++writes_;
    switch (fault_) {
      case Fault::WriteTakesPartThenFails:
        if (writes_ > 1) {
          written = 0;
          return platform::AccessDeniedCode();
        }
        // The first call succeeds with at most 3 bytes taken and the next one fails. Since the
        // merged results are longer than that, the failure comes when part of the output is
        // already written.
        return System().Write(file, data, std::min<std::size_t>(size, 3), written);
      case Fault::WriteTakesNone:
        // Reports success with nothing taken. A writer that just tried again with the remaining
        // bytes would never finish, so the drop is expected to treat this as a write error.
        written = 0;
        return 0;
      case Fault::WriteTakesOneByteEachTime:
        // At most one byte goes through per call, so the 35 bytes of the result without an old
        // file need at least 35 calls, each continuing where the last one stopped.
        return System().Write(file, data, std::min<std::size_t>(size, 1), written);
      default:
        return System().Write(file, data, size, written);
    }
  }
  ErrorCode Close(FileHandle file) override {
    OpenHandles.erase(file);
    // A system may give the number of a closed handle to the next file opened. Forgetting the
    // victim here keeps the read fault from hitting that other file.
    if (file == victimHandle_) victimHandle_ = -1;
    return System().Close(file);
  }
  ErrorCode Replace(const std::u16string& source, const std::u16string& target) override {
    // Fails without touching either file, so the finished temporary file is still in the folder
    // and the saver has to remove it; the test compares the folder's names to see that it did.
    if (fault_ == Fault::ReplaceFails) return platform::AccessDeniedCode();
    return System().Replace(source, target);
  }

 private:
  Fault fault_;
  std::u16string victim_;
  FileHandle victimHandle_ = -1;
  int writes_ = 0;
};

constexpr std::string_view kInputA = "[Gold]\r\ncount=12\r\n";
constexpr std::string_view kInputB = "[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n";

// UTF-16LE with its mark.
std::string Utf16LE(std::u16string_view text) { return "\xFF\xFE" + test::Utf16Bytes(text, false); }

// The old result is UTF-16LE, so that a rewrite in any other form shows.
const std::string kOldResult = Utf16LE(u"[Gold]\r\ncount=100\r\nkeep=1\r\n\r\n");
// The inputs add up to 12 + 3 = 15, which replaces the old 100: ok.txt is not among the dropped
// paths, so its count is not added. The key keep, named by no input, stays, and the new section
// Tin goes to the end.
const std::string kNewResult =
    Utf16LE(u"[Gold]\r\ncount=15\r\nkeep=1\r\n\r\n[Tin]\r\nx=-7\r\n\r\n");
// With no old file there is no keep line and no form to take over, so single bytes without a mark
// are expected under the code page that Drop sets.
const std::string kNewResultWithoutOld = "[Gold]\r\ncount=15\r\n\r\n[Tin]\r\nx=-7\r\n\r\n";

// A folder with a.txt, b.txt and, when asked, an old ok.txt; runs one drop.
class Drop {
 public:
  // The code page scope is a member, so it covers every Run of this object and ends with it.
  explicit Drop(bool withOldResult) : codePage_(1252) {
    test::WriteBytes(A(), kInputA);
    test::WriteBytes(B(), kInputB);
    if (withOldResult) test::WriteBytes(Output(), kOldResult);
  }

  std::u16string A() const { return dir_.File(u"a.txt"); }
  std::u16string B() const { return dir_.File(u"b.txt"); }
  std::u16string Output() const { return dir_.File(u"ok.txt"); }
  const fs::path& Folder() const { return dir_.Path(); }

  // Runs the drop; the failure's message, or empty text on success.
  std::u16string Run(std::vector<std::u16string> paths = {}) {
    // An empty list stands for the usual two inputs, so a drop of no paths at all cannot be run
    // through this method.
    if (paths.empty()) paths = {A(), B()};
    dropped_ = paths;
    // The log describes the latest run only; a second Run on the same object would otherwise be
    // compared with the lines of both.
    Log.clear();
    try {
      RunDrop(paths, Output(), NativePathRules(),
              [&](const std::u16string& line) { Log.push_back(line); });
    } catch (const Failure& failure) {
      // Empty text means success to the callers, so a failure without a message is given a visible
      // one and cannot pass for a success. Exceptions of other types are not caught and fail the
      // test.
      return failure.Message().empty() ? u"(empty message)" : failure.Message();
    }
    return {};
  }

  // The log of a drop that failed after listing every ".txt" path.
  std::vector<std::u16string> FailedLog() const {
    std::vector<std::u16string> lines = {u"开始合并文本数据..."};
    lines.insert(lines.end(), dropped_.begin(), dropped_.end());
    return lines;
  }
  std::vector<std::u16string> SucceededLog() const {
    // A success logs the same opening line and paths as a failure and then one line more, so the
    // two expectations differ in that line alone.
    auto lines = FailedLog();
    lines.push_back(u"合并成功：" + Output());
    return lines;
  }

  std::vector<std::u16string> Log;

 private:
  ScratchDir dir_;
  test::CodePageScope codePage_;
  std::vector<std::u16string> dropped_;
};

struct FaultCase {
  const char* Name;
  Fault Injected;
  bool WithOldResult;
  // Empty for a drop that succeeds; "create" for the create error of ok.txt.
  std::u16string_view Message;
};

// A refused temporary file has two outcomes: with an old ok.txt the overwrite in place succeeds,
// and without one there is nothing to overwrite and the create error is expected.
// InputRemovedAfterKind has no row because its message ends in text from the system, which a fixed
// string cannot match; it has its own test below.
const FaultCase kFaultCases[] = {
    {"ReadOfInputFails", Fault::ReadOfInputFails, true, u"Stream read error"},
    {"ReadOfInputFailsWithoutResult", Fault::ReadOfInputFails, false, u"Stream read error"},
    {"ReadOfResultFails", Fault::ReadOfResultFails, true, u"Stream read error"},
    {"WriteTakesPartThenFails", Fault::WriteTakesPartThenFails, true, u"Stream write error"},
    {"WriteTakesPartThenFailsWithoutResult", Fault::WriteTakesPartThenFails, false,
     u"Stream write error"},
    {"WriteTakesNone", Fault::WriteTakesNone, true, u"Stream write error"},
    {"WriteTakesNoneWithoutResult", Fault::WriteTakesNone, false, u"Stream write error"},
    {"ReplaceFails", Fault::ReplaceFails, true, u"create"},
    {"ReplaceFailsWithoutResult", Fault::ReplaceFails, false, u"create"},
    {"TemporaryCannotBeCreated", Fault::TemporaryCannotBeCreated, true, u""},
    {"TemporaryCannotBeCreatedWithoutResult", Fault::TemporaryCannotBeCreated, false, u"create"},
    {"TemporaryAndOverwriteRefused", Fault::TemporaryAndOverwriteRefused, true, u"create"},
    {"WriteTakesOneByteEachTime", Fault::WriteTakesOneByteEachTime, true, u""},
    {"WriteTakesOneByteEachTimeWithoutResult", Fault::WriteTakesOneByteEachTime, false, u""},
};

class InjectedFault : public testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFault, EndsAsDescribedAndKeepsTheOldResult) {
  const FaultCase& c = GetParam();
  Drop drop(c.WithOldResult);
  // Taken after the setup and before the drop. When there is no old result these names lack
  // ok.txt, so the comparison at the end also shows that a failed save did not create it.
  const auto before = test::FolderNames<std::u16string>(drop.Folder());
  const std::u16string victim = c.Injected == Fault::ReadOfResultFails ? drop.Output() : drop.A();
  // Declared outside the scope that installs it, because its open handles are checked after that
  // scope has ended.
  FaultyFiles files(c.Injected, victim);
  std::u16string message;
  {
    test::FilesScope scope(files);
    message = drop.Run();
  }
  EXPECT_TRUE(files.OpenHandles.empty()) << "every file opened is closed again";
  if (c.Message.empty()) {
    EXPECT_EQ(message, u"");
    EXPECT_EQ(drop.Log, drop.SucceededLog());
    EXPECT_EQ(test::ReadBytes(drop.Output()), c.WithOldResult ? kNewResult : kNewResultWithoutOld);
    return;
  }
  const std::u16string expected =
      c.Message == u"create"
          ? test::CannotCreateMessage(drop.Output(), platform::AccessDeniedCode())
          : std::u16string(c.Message);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(drop.Log, drop.FailedLog()) << "no success line after a failure";
  EXPECT_EQ(test::FolderNames<std::u16string>(drop.Folder()), before)
      << "no temporary file stays, nothing is created";
  if (c.WithOldResult) {
    EXPECT_EQ(test::ReadBytes(drop.Output()), kOldResult);
  }
}

INSTANTIATE_TEST_SUITE_P(Merge, InjectedFault, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& tested) {
                           // GoogleTest builds the test name from this, so a row's name has to be
                           // unique and made of letters, digits and underscores only.
                           return std::string(tested.param.Name);
                         });

TEST(InjectedFault, InputRemovedBetweenItsLookAndItsOpenFailsWithTheOpenError) {
  Drop drop(true);
  FaultyFiles files(Fault::InputRemovedAfterKind, drop.A());
  std::u16string message;
  {
    test::FilesScope scope(files);
    message = drop.Run();
  }
  const std::u16string prefix = u"Cannot open file \"" + platform::FullPath(drop.A()) + u"\". ";
  // Only the beginning is compared, as the rest is the system's own error text and differs between
  // systems.
  EXPECT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_GT(message.size(), prefix.size()) << "the system's text follows";
  EXPECT_EQ(test::ReadBytes(drop.Output()), kOldResult);
  EXPECT_TRUE(files.OpenHandles.empty());
}

TEST(InjectedFault, ADropAfterAFailedOneRunsNormally) {
  Drop drop(true);
  {
    FaultyFiles files(Fault::ReplaceFails, drop.A());
    test::FilesScope scope(files);
    // The scope ends with this block, so the second run below works on the real files. It reuses
    // the same folder, where leftovers of the failed save could still disturb it.
    ASSERT_NE(drop.Run(), u"");
  }
  EXPECT_EQ(drop.Run(), u"");
  EXPECT_EQ(test::ReadBytes(drop.Output()), kNewResult);
}

// --- Real faults, without injection ---------------------------------------

TEST(RealFault, ResultPathIsAFolder) {
  Drop drop(false);
  fs::create_directory(test::PathOf(drop.Output()));
  // This file makes the folder non-empty, and the last check reads it back to show that the save
  // left the content alone as well as the folder.
  test::WriteBytes(test::PathOf(drop.Output()) / "inside.txt", "x");
  const auto before = test::FolderNames<std::u16string>(drop.Folder());
  const std::u16string message = drop.Run();
  const std::u16string prefix =
      u"Cannot create file \"" + platform::FullPath(drop.Output()) + u"\". ";
  EXPECT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_GT(message.size(), prefix.size()) << "the system's text follows";
  EXPECT_EQ(drop.Log, drop.FailedLog());
  EXPECT_EQ(test::FolderNames<std::u16string>(drop.Folder()), before);
  EXPECT_TRUE(fs::is_directory(test::PathOf(drop.Output())));
  EXPECT_EQ(test::ReadBytes(test::PathOf(drop.Output()) / "inside.txt"), "x");
}

TEST(RealFault, ReadOnlyResultFailsWithTheCreateError) {
  Drop drop(true);
  // On POSIX systems a rename asks for write permission on the folder and not on the file it
  // replaces. A save by replacement alone would therefore get past the missing write bits, and the
  // expected refusal depends on the file itself being looked at.
  fs::permissions(test::PathOf(drop.Output()),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto before = test::FolderNames<std::u16string>(drop.Folder());
  EXPECT_EQ(drop.Run(), test::CannotCreateMessage(drop.Output(), platform::AccessDeniedCode()));
  EXPECT_EQ(drop.Log, drop.FailedLog());
  EXPECT_EQ(test::FolderNames<std::u16string>(drop.Folder()), before);
  EXPECT_EQ(test::ReadBytes(drop.Output()), kOldResult);
  EXPECT_EQ(fs::status(test::PathOf(drop.Output())).permissions() & fs::perms::owner_write,
            fs::perms::none)
      << "the result stays read-only";
}

#ifdef _WIN32
constexpr const char* kNoFolderLock =
    "Windows lets anyone create files in a read-only folder; the held and read-only "
    "result files are covered by windows_files_test";
#else
// Takes away the right to create files in a folder for one scope. Mode 0555
// does not stop root, so for root the folder is made immutable as well.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const fs::path& folder) : folder_(folder) {
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
    // For other users the mode set above is enough, and they could not set the immutable flag
    // anyway.
    if (::geteuid() != 0) {
      Holds = true;
      return;
    }
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // The present flags are read first and the new one is added to them, so the folder's other
    // flags survive. If the open or either ioctl fails, Holds stays false and the test has to
    // skip.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = Holds = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  // The immutable flag has to go first, because Linux refuses to change the mode of an immutable
  // folder. Until both steps are done nothing in the folder can be deleted, so this object has to
  // end before the scratch folder does.
  ~UnwritableFolder() {
    if (immutable_) {
      const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
  }
  // A copy would unlock the folder in its own destructor while the original still counts on the
  // lock.
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  // True once the folder really refuses new files. Ask it before relying on the lock, since the
  // constructor reports a failure in no other way.
  bool Holds = false;

 private:
  fs::path folder_;
  bool immutable_ = false;
};
#endif

// Without a result file to overwrite in place, a folder that takes no new file
// fails the save; with one, see in_place_save_test.
TEST(RealFault, FolderThatIsNotWritableFailsWithTheCreateError) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFolderLock;
#else
  Drop drop(false);
  const auto before = test::FolderNames<std::u16string>(drop.Folder());
  std::u16string message;
  {
    // The block ends the lock before the checks and before Drop goes. A skip returns from the
    // test, and the destructor still runs then.
    UnwritableFolder lock(drop.Folder());
    if (!lock.Holds) {
      GTEST_SKIP() << "running as root on a file system without the immutable flag: "
                      "nothing stops root from creating files in the folder";
    }
    message = drop.Run();
  }
  // The error code depends on how the folder was locked: missing write bits give EACCES, the
  // immutable flag gives EPERM. Only the part before the system's text is therefore compared.
  const std::u16string prefix =
      u"Cannot create file \"" + platform::FullPath(drop.Output()) + u"\". ";
  EXPECT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_GT(message.size(), prefix.size()) << "the system's text follows";
  EXPECT_EQ(drop.Log, drop.FailedLog());
  EXPECT_EQ(test::FolderNames<std::u16string>(drop.Folder()), before);
#endif
}

TEST(RealFault, FolderThatIsNotWritableGetsItsResultOverwrittenInPlace) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFolderLock;
#else
  Drop drop(true);
  const auto before = test::FolderNames<std::u16string>(drop.Folder());
  std::u16string message;
  {
    // Both kinds of lock stop changes to the folder's list of names but not writes to a file
    // already in it, which leaves the overwrite in place as the way to save.
    UnwritableFolder lock(drop.Folder());
    if (!lock.Holds) {
      GTEST_SKIP() << "running as root on a file system without the immutable flag: "
                      "nothing stops root from creating files in the folder";
    }
    message = drop.Run();
  }
  EXPECT_EQ(message, u"");
  EXPECT_EQ(drop.Log, drop.SucceededLog());
  EXPECT_EQ(test::FolderNames<std::u16string>(drop.Folder()), before);
  EXPECT_EQ(test::ReadBytes(drop.Output()), kNewResult);
#endif
}

TEST(RealFault, InputThatIsAFolderAddsNothing) {
  Drop drop(true);
  const std::u16string folder = drop.Folder().u16string() + u"/data.txt";
  fs::create_directory(test::PathOf(folder));
  // Would show if the folder were searched: the count would then be 12 + 1000 + 3 = 1015 and not
  // 15.
  test::WriteBytes(test::PathOf(folder) / "x.txt", "[Gold]\r\ncount=1000\r\n");
  EXPECT_EQ(drop.Run({drop.A(), folder, drop.B()}), u"");
  EXPECT_EQ(drop.Log, drop.SucceededLog()) << "the folder is listed and logged like a file";
  EXPECT_EQ(test::ReadBytes(drop.Output()), kNewResult);
}

TEST(RealFault, SymbolicLinkToAMissingFileAddsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows; the shell drops their targets";
#else
  Drop drop(true);
  const std::u16string link = drop.Folder().u16string() + u"/dangling.txt";
  // The target is never created, so the link itself exists while opening it would fail.
  fs::create_symlink(drop.Folder() / "nowhere.txt", test::PathOf(link));
  EXPECT_EQ(drop.Run({drop.A(), link, drop.B()}), u"");
  EXPECT_EQ(drop.Log, drop.SucceededLog());
  EXPECT_EQ(test::ReadBytes(drop.Output()), kNewResult);
  EXPECT_TRUE(fs::is_symlink(test::PathOf(link))) << "the link is left alone";
#endif
}

TEST(RealFault, InputRemovedAfterTheDropAddsNothing) {
  Drop drop(true);
  const std::u16string gone = drop.Folder().u16string() + u"/gone.txt";
  test::WriteBytes(gone, "[Gold]\r\ncount=1000\r\n");
  const std::vector<std::u16string> paths = {drop.A(), gone, drop.B()};
  // The file is gone before the drop starts, so it is expected to be passed over. This differs
  // from the injected case, where the file is still there at the look and its loss is an error.
  fs::remove(test::PathOf(gone));
  EXPECT_EQ(drop.Run(paths), u"");
  EXPECT_EQ(drop.Log, drop.SucceededLog());
  EXPECT_EQ(test::ReadBytes(drop.Output()), kNewResult);
}

TEST(RealFault, PathOf300CodeUnitsIsReadAndWrittenWhole) {
  Drop drop(true);
  // Nested folders of 50 units each, so no single name is over long.
  std::u16string folder = drop.Folder().u16string();
  // Leaves the loop once another slash, a name of 50 units and a last part would no longer fit.
  // Each round adds 51 units, slash included: a scratch path of 30 grows to 81, 132, 183, 234 and
  // 285.
  while (folder.size() + 1 + 50 + 1 + 7 < 300) {
    folder += u"/" + std::u16string(50 - 1, u'd') + u"x";
  }
  folder += u'/';
  // Fills up to 293 units, leaving 7 for "/in.txt" or "/ok.txt". From 285 the slash makes 286 and
  // 7 letters follow. If the loop ran at all, this last name has between 1 and 51 units.
  folder.append(300 - folder.size() - 7, u'e');
  const std::u16string input = folder + u"/in.txt";
  const std::u16string output = folder + u"/ok.txt";
  ASSERT_EQ(input.size(), 300u);
  ASSERT_EQ(output.size(), 300u);
  fs::create_directories(test::PathOf(folder));
  test::WriteBytes(input, kInputA);
  test::WriteBytes(output, kOldResult);
  std::vector<std::u16string> log;
  // Calls RunDrop directly, because Drop::Run always saves to the ok.txt of its own folder.
  RunDrop({input, drop.B()}, output, NativePathRules(),
          [&](const std::u16string& line) { log.push_back(line); });
  EXPECT_EQ(log, (std::vector<std::u16string>{u"开始合并文本数据...", input, drop.B(),
                                              u"合并成功：" + output}));
  EXPECT_EQ(test::ReadBytes(output), kNewResult);
}

}  // namespace
}  // namespace tarnwick
