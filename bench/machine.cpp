/*
 * Describes the host as short texts for benchmark reports, read from /proc and sysconf; whatever
 * cannot be read becomes the word "unknown" instead of an error.
 */
#include "bench/machine.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::bench {

namespace {

// The values of the first "name : value" lines of /proc/cpuinfo with these
// names, in their order, "unknown" for a name it does not list.
std::vector<std::string> CpuInfoFields(const std::vector<std::string_view>& names) {
  std::vector<std::string> values(names.size(), "unknown");
  std::vector<bool> found(names.size(), false);
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view key(line.data(), colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The first match wins, as the kernel repeats these names for each processor; whole keys are
      // compared, so "model" does not take the "model name" line.
      if (found[i] || key != names[i]) continue;
      std::size_t start = colon + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      values[i] = line.substr(start);
      found[i] = true;
    }
  }
  return values;
}

}  // namespace

std::string ProcessorLine() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // The indices into fields below follow the order of the names here.
  const std::vector<std::string> fields = CpuInfoFields({"model name", "cpu family", "model"});
  return fields[0] + " (family " + fields[1] + ", model " + fields[2] + "), " +
         (online > 0 ? std::to_string(online) : "unknown") + " processors online";
}

std::string LoadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  double load = 0;
  // The file's first number is the one-minute average; the null test must come first, as fscanf
  // needs an open file.
  const bool known = file != nullptr && std::fscanf(file, "%lf", &load) == 1;
  if (file != nullptr) std::fclose(file);
  char text[32] = "unknown";
  if (known) std::snprintf(text, sizeof text, "%.2f", load);
  return text;
}

}  // namespace tarnwick::bench
