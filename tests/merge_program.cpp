/*
 * Starts tarnwick-merge as a child process with its standard streams tied to files, and hands back
 * its exit status. The platform macro picks one of two implementations of the same class. In both,
 * the constructor starts the child, Kill only asks for its end, and Wait collects the status and
 * sets ended_, after which both calls leave the process alone. The destructor kills before it
 * waits, so an abandoned object does not block until the child finishes by itself. The lock wait
 * travels as an environment variable: set briefly in the test process on Windows, written into the
 * child's own list on POSIX.
 */
#include "tests/merge_program.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/unicode.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;
#endif

namespace tarnwick::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockWaitVariable = "TARNWICK_TEST_LOCK_WAIT_MS";

#ifdef _WIN32
constexpr int kStartAttempts = 3;

// Quotes one argument for the command line of a Windows program.
std::wstring Quoted(const std::u16string& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const char16_t unit : arg) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless their run meets a quote, so the run is counted first and
    // written here. One backslash before a quote becomes 1 * 2 + 1 = 3, the last escaping the
    // quote; one before a letter stays one.
    quoted.append(unit == u'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += static_cast<wchar_t>(unit);
  }
  // A run at the end of the argument meets the closing quote, so it is doubled: without this, a
  // folder ending in a backslash would escape that quote and swallow the next argument.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

HANDLE InheritableFile(const fs::path& path) {
  // The TRUE makes the handle inheritable; without it the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE InheritableInput(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE Handle(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }
#else
// The variables that choose a program's locale and language.
bool IsLocaleVariable(std::string_view name) {
  return name == "LANGUAGE" || name == "LANG" || name.starts_with("LC_");
}

// The program as another user runs it: a copy in a folder that every user
// may enter, since the build may sit below a home folder that only its owner
// enters. Made once a test process, before any fork, and removed at its end.
const std::string& ProgramForOthers() {
  // The process id in the folder name keeps test processes that run side by side from sharing or
  // removing each other's copy.
  struct Copy {
    fs::path Folder = fs::temp_directory_path() / ("tarnwick-merge-" + std::to_string(getpid()));
    std::string Program;
    Copy() {
      constexpr fs::perms kEveryoneRuns = fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec;
      fs::create_directories(Folder);
      // Set explicitly, because the umask may have narrowed the mode the folder was created with.
      fs::permissions(Folder, kEveryoneRuns);
      const fs::path program = Folder / fs::path(TARNWICK_MERGE_EXE).filename();
      fs::copy_file(TARNWICK_MERGE_EXE, program, fs::copy_options::overwrite_existing);
      fs::permissions(program, kEveryoneRuns);
      Program = program.string();
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    ~Copy() {
      std::error_code ignored;
      fs::remove_all(Folder, ignored);
    }
  };
  static const Copy copy;
  return copy.Program;
}
#endif

}  // namespace

#ifdef _WIN32
MergeProgram::MergeProgram(const std::vector<std::u16string>& args, const ProgramSetup& setup) {
  const fs::path program = fs::absolute(TARNWICK_MERGE_EXE);
  std::wstring commandLine = Quoted(program.u16string());
  for (const std::u16string& arg : args) commandLine += L" " + Quoted(arg);
  HANDLE outFile = InheritableFile(setup.Out);
  HANDLE errFile = InheritableFile(setup.Err);
  HANDLE inFile = setup.In.empty() ? INVALID_HANDLE_VALUE : InheritableInput(setup.In);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inFile;
  startup.hStdOutput = outFile;
  startup.hStdError = errFile;
  PROCESS_INFORMATION process{};
  // The child inherits the variables; the suites start their programs from one thread.
  if (setup.LockWaitMilliseconds) {
    SetEnvironmentVariableA(kLockWaitVariable, std::to_string(*setup.LockWaitMilliseconds).c_str());
  }
  // Wine has once failed to start a program while its server was busy with
  // the other suites; what failed is told, and the start tried again.
  for (int attempt = 1; attempt <= kStartAttempts && !started_; ++attempt) {
    // CreateProcessW may write into the command line, hence the mutable buffer. The TRUE lets the
    // child inherit the stream handles.
    started_ =
        CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, setup.WorkDir.wstring().c_str(), &startup, &process) != FALSE;
    if (!started_) {
      std::fprintf(stderr, "tarnwick-merge did not start (attempt %d of %d): system error %lu\n",
                   attempt, kStartAttempts, GetLastError());
      if (attempt < kStartAttempts) Sleep(200);
    }
  }
  // Cleared so that a program started later without a lock wait does not inherit this one.
  if (setup.LockWaitMilliseconds) SetEnvironmentVariableA(kLockWaitVariable, nullptr);
  // The child holds its own copies; these would keep the files open after it ends.
  CloseHandle(outFile);
  CloseHandle(errFile);
  if (inFile != INVALID_HANDLE_VALUE) CloseHandle(inFile);
  if (!started_) return;
  CloseHandle(process.hThread);
  process_ = reinterpret_cast<std::intptr_t>(process.hProcess);
}

MergeProgram::~MergeProgram() {
  if (!started_) return;
  if (!ended_) {
    Kill();
    Wait();
  }
  CloseHandle(Handle(process_));
}

int MergeProgram::Wait() {
  if (!started_ || ended_) return status_;
  WaitForSingleObject(Handle(process_), INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(Handle(process_), &status);
  ended_ = true;
  // TerminateProcess gives the child status 1, which would pass for the program's own exit status,
  // so a killed child reports -1.
  status_ = killed_ ? -1 : static_cast<int>(status);
  return status_;
}

void MergeProgram::Kill() {
  if (!started_ || ended_) return;
  killed_ = TerminateProcess(Handle(process_), 1) != FALSE;
}
#else
MergeProgram::MergeProgram(const std::vector<std::u16string>& args, const ProgramSetup& setup) {
  // Everything the child needs is made before the fork, which leaves it only system calls.
  const std::string program =
      setup.User ? ProgramForOthers() : fs::absolute(TARNWICK_MERGE_EXE).string();
  std::vector<std::string> argv{program};
  for (const std::u16string& arg : args) argv.push_back(EncodeUtf8(arg));
  std::vector<char*> argPointers;
  // These pointers lead into the strings of argv, which must not grow or change from here on.
  for (std::string& arg : argv) argPointers.push_back(arg.data());
  argPointers.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    const std::string_view name = entry.substr(0, entry.find('='));
    // An inherited lock wait is always dropped, so only the setup decides it; locale variables go
    // only when the setup brings its own.
    if (name != kLockWaitVariable && !(setup.Locale && IsLocaleVariable(name))) {
      environment.emplace_back(*variable);
    }
  }
  if (setup.Locale) {
    for (const auto& [name, value] : *setup.Locale) environment.push_back(name + "=" + value);
  }
  if (setup.LockWaitMilliseconds) {
    environment.push_back(std::string(kLockWaitVariable) + "=" +
                          std::to_string(*setup.LockWaitMilliseconds));
  }
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);
  const std::string out = setup.Out.string();
  const std::string err = setup.Err.string();
  const std::string workDir = setup.WorkDir.string();
  const std::string in = setup.In.empty() ? std::string("/dev/null") : setup.In.string();

  const pid_t child = fork();
  if (child == 0) {
    // The files are opened before chdir, so relative paths count from the test's folder, and
    // before the change of user, who may have no right to create them.
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int inFile = open(in.c_str(), O_RDONLY);
    // A failure from here on comes after a successful fork, so Started() is true and Wait gives
    // 127.
    if (outFile < 0 || errFile < 0 || inFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 ||
        dup2(inFile, 0) < 0 || chdir(workDir.c_str()) != 0) {
      _exit(127);
    }
    // Groups go first: once setuid has given up root, the process may no longer change them.
    if (setup.Group && (setgroups(0, nullptr) != 0 || setgid(*setup.Group) != 0)) _exit(127);
    if (setup.User && setuid(*setup.User) != 0) _exit(127);
    execve(program.c_str(), argPointers.data(), environmentPointers.data());
    // Reached only when execve fails. _exit skips static destructors, which in this child would
    // delete the program copy the parent still uses.
    _exit(127);
  }
  // A failed fork gives -1, which leaves started_ false. Kill depends on that check, since kill
  // with pid -1 signals every process it may reach.
  started_ = child > 0;
  process_ = child;
}

MergeProgram::~MergeProgram() {
  if (started_ && !ended_) {
    Kill();
    Wait();
  }
}

int MergeProgram::Wait() {
  if (!started_ || ended_) return status_;
  int status = 0;
  pid_t waited = -1;
  do {
    // A signal handled by the test process can interrupt the wait without the child having ended.
    waited = waitpid(static_cast<pid_t>(process_), &status, 0);
  } while (waited < 0 && errno == EINTR);
  ended_ = true;
  // Death by a signal is no normal exit and gives -1, so killed_ is not consulted; a child that
  // exits with 3 before the kill lands still reports 3.
  status_ = waited == process_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

void MergeProgram::Kill() {
  // Once waited for, the pid may belong to another process, hence the check of ended_.
  if (started_ && !ended_) killed_ = kill(static_cast<pid_t>(process_), SIGKILL) == 0;
}
#endif

int RunMergeProgram(const std::vector<std::u16string>& args, const ProgramSetup& setup) {
  MergeProgram program(args, setup);
  return program.Wait();
}

#ifndef _WIN32
bool RunsUnprivileged(ProgramSetup& setup) {
  // Call this before starting the program: it only fills in the setup, and leaves it untouched
  // when not root or when it returns false.
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return false;
  setup.User = nobody->pw_uid;
  setup.Group = nobody->pw_gid;
  return true;
}
#endif

}  // namespace tarnwick::test
