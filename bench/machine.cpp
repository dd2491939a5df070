#include "bench/machine.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace tarnwick::bench {

namespace {

// The value of the first "name : value" line of /proc/cpuinfo with this name.
std::string CpuInfoField(std::string_view name) {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view key(line.data(), colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key != name) continue;
    std::size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
  }
  return "unknown";
}

}  // namespace

std::string ProcessorLine() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return CpuInfoField("model name") + " (family " + CpuInfoField("cpu family") + ", model " +
         CpuInfoField("model") + "), " + (online > 0 ? std::to_string(online) : "unknown") +
         " processors online";
}

std::string LoadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  double load = 0;
  const bool known = file != nullptr && std::fscanf(file, "%lf", &load) == 1;
  if (file != nullptr) std::fclose(file);
  char text[32] = "unknown";
  if (known) std::snprintf(text, sizeof text, "%.2f", load);
  return text;
}

}  // namespace tarnwick::bench
