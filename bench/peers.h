// The programs a user could run instead of a drop, as the benchmarks start them.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::bench {

constexpr const char* kAwk = "/usr/bin/awk";
// The sums as a user would write them in awk: CR LF ends a line, a file's
// UTF-8 mark is dropped, and a line with exactly one "=" adds its value.
constexpr const char* kAwkProgram =
    R"(BEGIN{FS="=";RS="\r\n"} FNR==1{sub(/^\357\273\277/,"")} )"
    R"(/^\[/{s=substr($0,2,length($0)-2);next} NF==2{t[s "_" $1]+=$2} )"
    R"(END{for(k in t)printf "%s=%d\n",k,t[k] > out})";

// The command lines of the inih program and of awk over files, writing their
// "section_key=total" lines into output.
inline std::vector<std::string> InihCommand(const std::string& output,
                                            const std::vector<std::string>& files) {
  std::vector<std::string> command = {TARNWICK_INIH_MERGE_EXE, output};
  command.insert(command.end(), files.begin(), files.end());
  return command;
}
inline std::vector<std::string> AwkCommand(const std::string& output,
                                           const std::vector<std::string>& files) {
  std::vector<std::string> command = {kAwk, "-v", "out=" + output, kAwkProgram};
  command.insert(command.end(), files.begin(), files.end());
  return command;
}

}  // namespace tarnwick::bench
