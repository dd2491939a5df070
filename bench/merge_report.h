// The lines the merge benchmark prints: one row per measured run, and the final
// table of the targets for every corpus shape.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/merge_corpus.h"

namespace tarnwick::bench {

struct Row {
  std::string Name;
  int Files = 0;
  double Mb = 0;  // what the program read
  int Runs = 0;
  ChildRun Run;
  bool Scaled = false;  // times scaled up from fewer files, so no memory figure
};

void PrintRowHeader();
void PrintRow(const Row& row);

// The figures of one shape that the targets judge; ratios of CPU seconds.
struct Figures {
  Shape Which = Shape::Ascii;
  double DropVsFloor = 0;
  double InihVsDrop = 0;
  double AwkVsDrop = 0;
  std::optional<double> ScriptVsDrop;  // none when the script did not run
  bool ScriptScaled = false;
  double Growth = 0;
  double PeakMib = 0;
  double BoundMib = 0;
  bool SameTotals = false;
};

// Returns the growth of cost from fewer files to all of them, per MB: 1 is linear.
double Growth(double fewerCost, double allCost, double fewerMb, double allMb);
// The same for the files past the first, whose run (one) gives the cost of
// every drop's start as well: the records, the table and the result made
// once. A drop that costs that and the same for each further MB is linear.
double GrowthPastFirst(double oneCost, double fewerCost, double allCost, double oneMb,
                       double fewerMb, double allMb);

// Prints every target, with the measured figure and whether it is met, per shape.
void PrintTargets(const std::vector<Figures>& shapes);

}  // namespace tarnwick::bench
