#!/usr/bin/env python3
"""Runs two builds of tarnwick-merge over the same generated drops and checks
that they leave the same bytes behind: ok.txt, standard output and error, the
exit status. A change that must not change results is checked this way
against the build before it.

  scripts/compare-results.py OLD_PROGRAM NEW_PROGRAM [--drops N] [--seed S]

Each drop is one to five small files in every encoding a user may drop (UTF-8
with and without its mark, UTF-16LE and BE, GBK, Latin-1, bytes broken at
random) with names, values and lines of every kind, written plainly and by
hand (indents, blanks and tabs at the "=", comments, empty lines), sometimes
over an ok.txt that is there already; about a third end in an error. Every drop runs under
the locales C.UTF-8, zh_CN.GBK (a double-byte default code page) and
en_US.ISO-8859-1 (a single-byte one), which scripts/install-deps.sh makes.
"""
import argparse
import codecs
import os
import random
import shutil
import subprocess
import sys
import tempfile

LOCALES = ["C.UTF-8", "zh_CN.GBK", "en_US.ISO-8859-1"]
KEYS = ["a", "key", "Key", "KEY", "k1", "数值", "金币", "银两", "城一", "城二十三", "café",
        "CAFÉ", "x y", "long_name_of_some_length_here", "é", "ß", "名字很长的键名称测试一二三四五六",
        "[x]", " sp ", "a=b"]
SECTIONS = ["S", "s", "Gold", "城零", "城一二三四五", "Ünïcode", "sec tion", "长长长长长长长长长长长长",
            "[]", "A B"]
VALUES = ["9223372036854775807", "-9223372036854775808", "+5", " 7 ", "x", "1e3", "", "0012",
          "１２"]


def text(rnd):
    lines = []
    for _ in range(rnd.randint(0, 30)):
        kind = rnd.random()
        if kind < 0.15:
            # Headers, some written by hand with blanks in and around the brackets.
            name = rnd.choice(SECTIONS)
            lines.append(rnd.choice(["[" + name + "]"] * 3 + ["[ " + name + " ]", "\t[" + name + "]  "]))
            if rnd.random() < 0.2:
                lines.append("")
        elif kind < 0.2:
            lines.append(rnd.choice([";c", "", " ", "  \t", "bare", "[unclosed", "=v", "; note=1",
                                     "\t; indented"]))
        else:
            value = rnd.choice([str(rnd.randint(-1000, 1000)), str(rnd.randint(-2**63, 2**63 - 1))]
                               + VALUES)
            # Lines written by hand: indents, blanks and tabs at the "=", blanks after the value.
            lines.append(rnd.choice(["", "", "", "\t", "  "]) + rnd.choice(KEYS) +
                         rnd.choice(["=", "= ", " = ", "\t=\t", " ="]) + value +
                         rnd.choice(["", "", "", " ", "\t "]))
    end = rnd.choice(["\r\n", "\n", "\r"])
    return end.join(lines) + rnd.choice(["", end])


def encoded(rnd, body):
    kind = rnd.choice(["utf-8", "utf-8 mark", "utf-16le", "utf-16be", "gbk", "latin-1", "broken"])
    if kind == "utf-8":
        return body.encode("utf-8")
    if kind == "utf-8 mark":
        return b"\xef\xbb\xbf" + body.encode("utf-8")
    if kind == "utf-16le":
        return b"\xff\xfe" + body.encode("utf-16-le")
    if kind == "utf-16be":
        return b"\xfe\xff" + body.encode("utf-16-be")
    if kind in ("gbk", "latin-1"):
        return body.encode(kind, errors="replace")
    broken = bytearray(body.encode("utf-8"))
    if broken:
        broken[rnd.randrange(len(broken))] = rnd.randrange(256)
    return bytes(broken)


def run(program, folder, files, existing, locale):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    paths = []
    for i, data in enumerate(files):
        path = os.path.join(folder, f"in{i}.txt")
        with open(path, "wb") as out:
            out.write(data)
        paths.append(path)
    result = os.path.join(folder, "ok.txt")
    if existing is not None:
        with open(result, "wb") as out:
            out.write(existing)
    done = subprocess.run([program] + paths, cwd=folder, capture_output=True,
                          env={"LC_ALL": locale, "PATH": "/usr/bin:/bin"}, check=False)
    saved = None
    if os.path.exists(result):
        with open(result, "rb") as saved_file:
            saved = saved_file.read()
    # The folder's own name differs between the two runs; nothing else may.
    name = folder.encode()
    return (done.returncode, done.stdout.replace(name, b"DIR"), done.stderr.replace(name, b"DIR"),
            saved)


CHARSETS = {"C.UTF-8": "utf-8", "zh_CN.GBK": "gbk", "en_US.ISO-8859-1": "latin-1"}


def substitute(error):
    """What a program's GBK (code page 936) writes for what Python's gbk lacks:
    the euro sign at 0x80, "?" for anything else."""
    euro = error.encoding == "gbk" and error.object[error.start] == "\u20ac"
    return (b"\x80" if euro else b"?"), error.start + 1


codecs.register_error("tarnwick-substitute", substitute)


def in_charset(utf8, locale):
    """UTF-8 output as a program writes it in the locale's character set."""
    return utf8.decode("utf-8").encode(CHARSETS[locale], errors="tarnwick-substitute")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--drops", type=int, default=150, help="drops per locale (150)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--old-output-utf8", action="store_true",
                        help="the old program wrote its output in UTF-8 under every locale: "
                             "compare it as the new one writes it, in the locale's character "
                             "set with \"?\" for what that set lacks")
    args = parser.parse_args()
    available = subprocess.run(["locale", "-a"], capture_output=True, text=True,
                               check=True).stdout.lower().replace("-", "").split()
    for locale in LOCALES:
        if locale.lower().replace("-", "") not in available:
            print(f"compare-results: the locale {locale} is missing; scripts/install-deps.sh makes it",
                  file=sys.stderr)
            return 2
    differ = 0
    with tempfile.TemporaryDirectory(prefix="tarnwick-compare-") as scratch:
        for locale in LOCALES:
            rnd = random.Random(f"{args.seed} {locale}")
            statuses = {}
            for drop in range(args.drops):
                files = [encoded(rnd, text(rnd)) for _ in range(rnd.randint(1, 5))]
                existing = encoded(rnd, text(rnd)) if rnd.random() < 0.3 else None
                old = run(args.old, os.path.join(scratch, "old"), files, existing, locale)
                new = run(args.new, os.path.join(scratch, "new"), files, existing, locale)
                if args.old_output_utf8:
                    old = (old[0], in_charset(old[1], locale), in_charset(old[2], locale), old[3])
                statuses[new[0]] = statuses.get(new[0], 0) + 1
                if old != new:
                    differ += 1
                    print(f"{locale}: drop {drop} differs (exit status {old[0]} and {new[0]})")
            print(f"{locale}: {args.drops} drops, exit statuses {dict(sorted(statuses.items()))}")
    print("same results" if differ == 0 else f"{differ} drops differ")
    return 0 if differ == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
