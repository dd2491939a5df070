// The options of tarnwick-merge, written once. --help prints this table; the
// build makes the OPTIONS section of every manual page from it
// (packaging/make_manual_page.py reads this file), in English and, through
// the catalog, in each language the catalog has. Each text is a message of
// the catalog: xgettext takes N_ as its mark.
//
// The texts follow two rules that the manual pages need: in a spelling, a
// word in capitals is an argument and the rest is typed as it stands; in a
// manual text, `this` is typed as it stands and an argument keeps its
// capitals. A help text's lines are ended by "\n" and each is at most 58
// columns wide, so that the help keeps within 80.
#pragma once

#include <array>
#include <string_view>

#include "app/cli/messages.h"

namespace tarnwick {

struct OptionRow {
  std::string_view Spelling;  // every spelling, as "-o OUTPUT, --output OUTPUT"
  const char* Help;           // the help's lines
  const char* Manual;         // the manual page's paragraph
};

inline constexpr std::array kOptionTable{
    OptionRow{"-o OUTPUT, --output OUTPUT", N_("write the totals into OUTPUT instead"),
              N_("Write the totals into OUTPUT instead of `ok.txt` in the current directory. "
                 "The name may also follow `-o` directly, as in `-ototals.txt`.")},
    OptionRow{"--files-from LIST",
              N_("merge the paths listed in LIST too, one a line, after the\n"
                 "FILEs; \"-\" reads the list from standard input. The list\n"
                 "is UTF-8, or UTF-16 with its byte-order mark; relative\n"
                 "paths are taken from the current directory"),
              N_("Merge the paths listed in the file LIST as well, one a line, after the FILE "
                 "arguments; `-` reads the list from standard input. The list is decoded by its "
                 "byte-order mark, and as UTF-8 when it has none; CR LF and LF both end a line, "
                 "and empty lines are skipped. The paths go through the same `.txt` rule and log "
                 "lines as the FILE arguments.")},
    OptionRow{"--dry-run",
              N_("merge, but write nothing: show each entry the run would\n"
                 "change (old value or \"new\", new value), then the count of\n"
                 "entries it leaves unchanged"),
              N_("Run the whole merge, the existing result file included, and write nothing. "
                 "Print each entry that would change, in the order the run would write them, "
                 "with its section and key as the saved result file will name them (an existing "
                 "entry keeps its own names, whatever letter case the input files use), its old "
                 "value (or \"new\") and new value; then the number of entries left unchanged. "
                 "Then ask, without writing, whether the save could take place: the result file "
                 "is not read-only, its directory would take a temporary file (or, where it "
                 "refuses new files, the result file could be overwritten in place), and the "
                 "result's lock can be had. When the run would fail, the dry run fails the same "
                 "way, with the same message and exit status 1, after the changes. A failure "
                 "that only a write can meet, such as a full disk, is not foreseen.")},
    OptionRow{"--report",
              N_("after the run, list every input line that did not count\n"
                 "the way its text suggests, with its file, line number and\n"
                 "reason, listed files that add nothing, and case variants\n"
                 "summed into one entry"),
              N_("After the run, list the input lines that did not count the way their text "
                 "suggests, such as a value that is not an integer or a line with two `=`, each "
                 "with its file, line number and reason; then the listed files that add nothing "
                 "and the case variants summed into one entry. A run with nothing to report says "
                 "so in one line. The report changes no total.")},
    OptionRow{"--explain '[SECTION] KEY'",
              N_("after the run, list every line that counted into the entry\n"
                 "(names match in any letter case), the case variants joined\n"
                 "into it, the value the result file held and the total;\n"
                 "may be given more than once"),
              N_("After the run (or the dry run), explain one entry of the result, written as the "
                 "dry run and the report write it; its names match without regard to letter "
                 "case, as the result file matches them. List every line that counted into the "
                 "entry, in list order, with its file, line number, text and the value it added; "
                 "then the case variants summed into the entry, the value the result file held "
                 "(or \"new\") and the total written. Where a name holds \"] \", which makes the "
                 "split ambiguous, every entry that matches is explained. An entry that no listed "
                 "file names gets a line that says so, and the exit status stays 0. The option "
                 "may be given several times; with `--format json` the explanations are the "
                 "member `explain` of the document. A run without it reads no file twice.")},
    OptionRow{"--format json",
              N_("print one JSON document instead of text: the result path,\n"
                 "the totals, and the dry run and the report when asked for"),
              N_("Write one JSON document to standard output instead of the text lines: the "
                 "path of the result file, the totals (named after the records summed), and the "
                 "changes of a dry run and the items of a report when those are asked for. A "
                 "failure is one JSON document on standard error instead, with the members "
                 "`error` (the message) and, when a file failed to load, `file`, then `line`, "
                 "`byte`, `bytes` and `reason` where the place is known.")},
    OptionRow{"--format text", N_("print text (the default)"),
              N_("Write the log lines and the text of the dry run and the report; the default.")},
    OptionRow{"-q, --quiet", N_("print no log lines and no progress"),
              N_("Print no log lines and no progress line.")},
    OptionRow{"-h, --help", N_("show this help and exit"),
              N_("Show a summary of the options and exit.")},
    OptionRow{"--version", N_("show the version and exit"), N_("Show the version and exit.")},
    OptionRow{"--", N_("end the options: every later argument is a file"),
              N_("End the options: every later argument is a FILE, even one that begins with "
                 "`-`.")},
};

}  // namespace tarnwick
