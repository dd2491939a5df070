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

// The same for lines written by hand, which a user's awk must trim: LF or CR
// LF ends a line, and blanks around the line, the name and the value go;
// comment lines are skipped.
constexpr const char* kAwkTrimmingProgram =
    R"(BEGIN{FS="=";RS="\r?\n"} FNR==1{sub(/^\357\273\277/,"")} )"
    R"({sub(/^[ \t]+/,"");sub(/[ \t]+$/,"")} /^;/{next} )"
    R"(/^\[/{s=substr($0,2,length($0)-2);next} )"
    R"(NF==2{k=$1;v=$2;sub(/[ \t]+$/,"",k);sub(/^[ \t]+/,"",v);t[s "_" k]+=v} )"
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
                                           const std::vector<std::string>& files,
                                           const char* program = kAwkProgram) {
  std::vector<std::string> command = {kAwk, "-v", "out=" + output, program};
  command.insert(command.end(), files.begin(), files.end());
  return command;
}

}  // namespace tarnwick::bench
