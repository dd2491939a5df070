#!/usr/bin/env python3
"""The straightforward way to do a drop's sums in Python, for comparison.

Reads every file with configparser (encoding by its mark), sums every integer
value per section and key, loads an existing result file first and writes the
totals back in the same section-value form, each line ended by CR LF.

  configparser_merge.py -o OUTPUT FILE...
"""

import argparse
import configparser
import locale
import os


def encoding_of(path):
    with open(path, "rb") as file:
        start = file.read(3)
    if start.startswith(b"\xef\xbb\xbf"):
        return "utf-8-sig"
    if start.startswith(b"\xff\xfe") or start.startswith(b"\xfe\xff"):
        return "utf-16"
    return locale.getpreferredencoding(False)


def new_parser():
    parser = configparser.ConfigParser(strict=False, interpolation=None, delimiters=("=",),
                                       comment_prefixes=(";",), empty_lines_in_values=False)
    parser.optionxform = str
    return parser


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("-o", "--output", required=True)
    arguments.add_argument("files", nargs="*")
    args = arguments.parse_args()

    totals = {}
    for path in args.files:
        parser = new_parser()
        parser.read(path, encoding=encoding_of(path))
        for section in parser.sections():
            for key, value in parser.items(section, raw=True):
                try:
                    number = int(value, 0)
                except ValueError:
                    number = 0
                totals[(section, key)] = totals.get((section, key), 0) + number

    result = new_parser()
    if os.path.exists(args.output):
        result.read(args.output, encoding=encoding_of(args.output))
    for (section, key), total in totals.items():
        if not result.has_section(section):
            result.add_section(section)
        result.set(section, key, str(total))
    with open(args.output, "w", encoding="utf-8", newline="\r\n") as out:
        for section in result.sections():
            out.write("[%s]\n" % section)
            for key, value in result.items(section, raw=True):
                out.write("%s=%s\n" % (key, value))
            out.write("\n")


if __name__ == "__main__":
    main()
