// Times big drops on the real main form under Wine or Windows: a real
// DROPFILES handle of 2,000, 8,000 and 20,000 small .txt files is posted to
// FormMain and the messages are handled until the queue is empty, repaint
// included. The same merge also runs without a window (RunDrop into a plain
// list of lines), so the window's own share shows. Then the edit control's
// own cost: a batch of lines appended one at a time to a memo that already
// holds more and more lines, with redrawing on and paused; the growth with N
// is why a drop inserts its lines in one piece.
//   win_drop_bench [--repeat N] [SIZE...]   (the best of 3 runs by default)
// The inputs are written to a scratch folder under the temporary folder and
// removed afterwards.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/drop_intake.h"
#include "app/win/application.h"
#include "app/win/form_main.h"
#include "tests/support/win_test_support.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::win::Application;
using tarnwick::win::FormMain;

constexpr std::size_t kInstructionLines = 4;
constexpr int kAppendBatch = 1000;
const int kAppendFills[] = {0, 5000, 10000, 20000};

// Wall seconds, and this process's CPU seconds, which a busy machine
// inflates much less (the X server's and the Wine server's share is not in them).
struct Timing {
  double Wall = 0;
  double Cpu = 0;
};

Timing operator-(const Timing& a, const Timing& b) { return {a.Wall - b.Wall, a.Cpu - b.Cpu}; }

double ProcessCpuSeconds() {
  FILETIME created;
  FILETIME exited;
  FILETIME kernel;
  FILETIME user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
}

Timing Measure(const std::function<void()>& run) {
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), ProcessCpuSeconds() - cpu};
}

// The lesser wall time and the lesser CPU time of two runs.
Timing Least(const Timing& a, const Timing& b) {
  return {std::min(a.Wall, b.Wall), std::min(a.Cpu, b.Cpu)};
}

Timing BestOf(int repeat, const std::function<Timing()>& run) {
  Timing best = run();
  for (int turn = 1; turn < repeat; ++turn) best = Least(best, run());
  return best;
}

std::u16string Text(const fs::path& path) { return path.u16string(); }

// Small inputs, one per path: a shared key and one of a hundred sections.
std::vector<std::u16string> WriteInputs(const fs::path& folder, int count) {
  std::vector<std::u16string> paths;
  for (int index = 0; index < count; ++index) {
    char name[32];
    std::snprintf(name, sizeof name, "in%05d.txt", index);
    const fs::path path = folder / name;
    std::ofstream out(path, std::ios::binary);
    out << "[Gold]\r\ncount=1\r\n[Part" << index % 100 << "]\r\nx=" << index << "\r\n";
    if (!out) throw std::runtime_error("cannot write " + path.string());
    paths.push_back(Text(path));
  }
  return paths;
}

// Handles every waiting message, paints included, until none is left.
void HandleAllMessages() {
  MSG message = {};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void OpenMainForm() {
  Application.CreateForm(FormMain);
  FormMain->Show(SW_SHOWNORMAL);
  HandleAllMessages();
}

void CloseMainForm() {
  Application.FreeForm(FormMain);
  FormMain = nullptr;
  HandleAllMessages();
}

Timing WindowlessDrop(const std::vector<std::u16string>& paths, const fs::path& output) {
  fs::remove(output);
  std::vector<std::u16string> lines;
  const Timing seconds = Measure([&] {
    tarnwick::RunDrop(paths, Text(output), tarnwick::WindowsPathRules(),
                      [&lines](const std::u16string& line) { lines.push_back(line); });
  });
  if (lines.size() != paths.size() + 2) throw std::runtime_error("the windowless drop lost lines");
  return seconds;
}

// One drop on a fresh main form, from the posted message to the last paint.
Timing WindowDrop(const std::vector<std::u16string>& paths, const fs::path& output) {
  fs::remove(output);
  OpenMainForm();
  const HDROP drop = tarnwick::test::MakeDrop(paths);
  const Timing seconds = Measure([&] {
    PostMessageW(FormMain->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    HandleAllMessages();
  });
  const std::vector<std::u16string> lines = FormMain->Memo1->Lines();
  const bool complete = lines.size() == kInstructionLines + paths.size() + 2 &&
                        lines[kInstructionLines + paths.size()] == paths.back();
  CloseMainForm();
  if (!complete) throw std::runtime_error("the memo does not hold every line of the drop");
  if (!fs::exists(output)) throw std::runtime_error("the drop wrote no result");
  return seconds;
}

// Seconds for one batch of appends once the memo holds fill lines.
Timing AppendBatch(int fill, bool redraw) {
  OpenMainForm();
  const std::u16string line = u"C:\\users\\somebody\\Documents\\daily\\in00000.txt";
  const HWND memo = FormMain->Memo1->Handle();
  std::u16string filled;
  for (int count = 0; count < fill; ++count) filled += line + u"\r\n";
  SetWindowTextW(memo, reinterpret_cast<const wchar_t*>(filled.c_str()));
  HandleAllMessages();
  const Timing seconds = Measure([&] {
    if (!redraw) SendMessageW(memo, WM_SETREDRAW, FALSE, 0);
    for (int count = 0; count < kAppendBatch; ++count) FormMain->Memo1->AppendLine(line);
    if (!redraw) {
      SendMessageW(memo, WM_SETREDRAW, TRUE, 0);
      RedrawWindow(memo, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
    }
    HandleAllMessages();
  });
  CloseMainForm();
  return seconds;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg[0] != '-' && std::atoi(arg.c_str()) > 0) {
      sizes.push_back(std::atoi(arg.c_str()));
    } else {
      std::fprintf(stderr, "usage: win_drop_bench [--repeat N] [SIZE...]\n");
      return 2;
    }
  }
  if (repeat < 1) {
    std::fprintf(stderr, "win_drop_bench: at least 1 repeat\n");
    return 2;
  }
  if (sizes.empty()) sizes = {2000, 8000, 20000};

  const fs::path scratch = fs::temp_directory_path() / "tarnwick-win-drop-bench";
  try {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    const std::vector<std::u16string> inputs = WriteInputs(scratch, largest);
    const fs::path output = scratch / "ok.txt";
    // The form writes its result into the current directory.
    fs::current_path(scratch);
    Application.Initialize();
    Application.MainFormOnTaskBar = true;

    std::printf("%8s %21s %21s %21s\n", "", "windowless", "window", "window's extra");
    std::printf("%8s %10s %10s %10s %10s %10s %10s\n", "paths", "wall s", "CPU s", "wall s",
                "CPU s", "wall s", "CPU s");
    // By size: the window's drop and its extra over the windowless one.
    std::map<int, Timing> window;
    std::map<int, Timing> extra;
    for (const int size : sizes) {
      const std::vector<std::u16string> paths(inputs.begin(), inputs.begin() + size);
      // In turns, so that both meet the same load of a busy machine.
      Timing windowless = WindowlessDrop(paths, output);
      window[size] = WindowDrop(paths, output);
      for (int turn = 1; turn < repeat; ++turn) {
        windowless = Least(windowless, WindowlessDrop(paths, output));
        window[size] = Least(window[size], WindowDrop(paths, output));
      }
      extra[size] = window[size] - windowless;
      std::printf("%8d %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", size, windowless.Wall,
                  windowless.Cpu, window[size].Wall, window[size].Cpu, extra[size].Wall,
                  extra[size].Cpu);
      std::fflush(stdout);
    }
    if (window.contains(8000) && window.contains(20000)) {
      const double growth = window[20000].Wall / window[8000].Wall;
      std::printf(
          "growth, 8,000 to 20,000 paths  %6.2f x  target <= 2.8 x  %s (2.50 is linear; %.2f x in "
          "CPU)\n",
          growth, Verdict(growth <= 2.8), window[20000].Cpu / window[8000].Cpu);
    }
    if (extra.contains(20000)) {
      std::printf("window's extra, 20,000 paths   %6.2f s  target <= 2 s    %s (%.2f s in CPU)\n",
                  extra[20000].Wall, Verdict(extra[20000].Wall <= 2), extra[20000].Cpu);
    }

    std::printf("\nappending %d lines one at a time to a memo that holds N lines\n", kAppendBatch);
    std::printf("%8s %21s %21s\n", "", "redraw on", "redraw paused");
    std::printf("%8s %10s %10s %10s %10s\n", "N", "wall s", "CPU s", "wall s", "CPU s");
    for (const int fill : kAppendFills) {
      const Timing on = BestOf(repeat, [&] { return AppendBatch(fill, true); });
      const Timing off = BestOf(repeat, [&] { return AppendBatch(fill, false); });
      std::printf("%8d %10.3f %10.3f %10.3f %10.3f\n", fill, on.Wall, on.Cpu, off.Wall, off.Cpu);
      std::fflush(stdout);
    }

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "win_drop_bench: %s\n", error.what());
    return 1;
  }
}
