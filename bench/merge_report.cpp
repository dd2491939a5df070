/*
 * Formats measurements that the caller has already taken and writes them to standard output. Rows
 * are printed one at a time, with throughput derived from each run's MB and seconds. The closing
 * table puts targets down and shapes across, each cell pairing a figure with its verdict. The
 * growth functions only compute, and keep no state.
 */
#include "bench/merge_report.h"

#include <cstdio>

namespace tarnwick::bench {
namespace {

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// The verdict comes from the unrounded value, so 4.004 against a limit of 4 prints as "4.00 x NOT
// met".
std::string Judged(double value, const char* unit, bool met) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%s %s", value, unit, Verdict(met));
  return text;
}

}  // namespace

// The column widths here must match those in PrintRow.
void PrintRowHeader() {
  std::printf("  %-40s %5s %8s %4s %8s %8s %9s %9s %8s\n", "run", "files", "MB read", "runs",
              "wall s", "CPU s", "MB/s CPU", "MB/s wall", "peak MiB");
}

void PrintRow(const Row& row) {
  char peak[16] = "-";
  if (!row.Scaled) std::snprintf(peak, sizeof peak, "%.1f", row.Run.PeakMib);
  std::printf("  %-40s %5d %8.1f %4d %8.3f %8.3f %9.1f %9.1f %8s\n", row.Name.c_str(), row.Files,
              row.Mb, row.Runs, row.Run.Wall, row.Run.Cpu, row.Mb / row.Run.Cpu,
              row.Mb / row.Run.Wall, peak);
}

// If cost goes from 2 to 8 while MB goes from 10 to 20, the result is 4 / 2 = 2.
double Growth(double fewerCost, double allCost, double fewerMb, double allMb) {
  return (allCost / fewerCost) / (allMb / fewerMb);
}

// Costs 1, 3, 5 at 1, 51, 101 MB give (4 / 2) / (100 / 50) = 1. The fewer run must differ from the
// first in cost and MB, or a divisor is zero.
double GrowthPastFirst(double oneCost, double fewerCost, double allCost, double oneMb,
                       double fewerMb, double allMb) {
  return Growth(fewerCost - oneCost, allCost - oneCost, fewerMb - oneMb, allMb - oneMb);
}

void PrintTargets(const std::vector<Figures>& shapes) {
  std::printf("\n=== targets (ratios of CPU seconds)\n  %-38s", "target");
  for (const Figures& figures : shapes) std::printf(" %-28s", ShapeName(figures.Which));
  std::printf("\n");
  // Prints one target's row; cell turns a shape's figures into a std::string.
  const auto line = [&](const char* target, auto cell) {
    std::printf("  %-38s", target);
    for (const Figures& figures : shapes) std::printf(" %-28s", cell(figures).c_str());
    std::printf("\n");
  };
  line("drop <= 4 x wc -l",
       [](const Figures& f) { return Judged(f.DropVsFloor, " x", f.DropVsFloor <= 4); });
  line("  stretch: drop <= 3 x wc -l",
       [](const Figures& f) { return Judged(f.DropVsFloor, " x", f.DropVsFloor <= 3); });
  line("drop >= 6 x faster than inih",
       [](const Figures& f) { return Judged(f.InihVsDrop, " x", f.InihVsDrop >= 6); });
  line("drop >= 12 x faster than awk",
       [](const Figures& f) { return Judged(f.AwkVsDrop, " x", f.AwkVsDrop >= 12); });
  line("drop >= 150 x faster than configparser", [](const Figures& f) {
    if (!f.ScriptVsDrop) return std::string("not run");
    return Judged(*f.ScriptVsDrop, f.ScriptScaled ? " x (scaled)" : " x", *f.ScriptVsDrop >= 150);
  });
  // Growth below 0.8 fails too, not just growth above 1.25.
  line("growth past file 1 (0.8 to 1.25)",
       [](const Figures& f) { return Judged(f.Growth, "", f.Growth >= 0.8 && f.Growth <= 1.25); });
  line("peak memory within the bound", [](const Figures& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f of %.1f MiB %s", f.PeakMib, f.BoundMib,
                  Verdict(f.PeakMib <= f.BoundMib));
    return std::string(text);
  });
  line("same totals from every program",
       [](const Figures& f) { return std::string(f.SameTotals ? "yes" : "NO"); });
}

}  // namespace tarnwick::bench
