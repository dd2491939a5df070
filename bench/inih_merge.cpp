// The plain way to do a drop's sums in C++ with the inih parser, for the merge
// benchmark: every value is summed per section and key into a
// std::unordered_map, and the totals are written as "section_key=total" lines.
// It reads bytes as they are (UTF-8, its mark allowed) and knows no other encoding.
//   inih_merge OUTPUT FILE...
#include <ini.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

struct Sums {
  std::unordered_map<std::string, long long> Totals;
  std::string Key;  // kept across calls so its buffer is reused
};

int AddEntry(void* user, const char* section, const char* name, const char* value) {
  Sums& sums = *static_cast<Sums*>(user);
  sums.Key.assign(section);
  sums.Key += '_';
  sums.Key += name;
  sums.Totals[sums.Key] += std::strtoll(value, nullptr, 10);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inih_merge OUTPUT FILE...\n");
    return 2;
  }
  Sums sums;
  for (int i = 2; i < argc; ++i) {
    if (const int error = ini_parse(argv[i], AddEntry, &sums); error != 0) {
      std::fprintf(stderr, "inih_merge: %s: %s %d\n", argv[i],
                   error < 0 ? "cannot read, error" : "cannot parse line", error);
      return 1;
    }
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  for (const auto& [key, total] : sums.Totals) std::fprintf(out, "%s=%lld\n", key.c_str(), total);
  return std::fclose(out) == 0 ? 0 : 1;
}
