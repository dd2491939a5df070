#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: one small file per row
of the tables the engine follows (marks, line splits, integer syntax,
extensions, merge edge cases). Run again after changing a seed."""
import base64
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

CP1252, CP936, CP65001 = 0, 1, 2
NONE, DEFAULT, UTF8, LE, BE = range(5)


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def le(text):
    return b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass")


def be(text):
    return b"\xfe\xff" + text.encode("utf-16-be", "surrogatepass")


def bom8(text):
    return b"\xef\xbb\xbf" + text.encode("utf-8")


def load_seeds():
    files = {
        "empty": b"",
        "utf8_mark_only": b"\xef\xbb\xbf",
        "utf8_mark_short": b"\xef\xbb",
        "utf8_text": bom8("[参数]\r\na=1\r\n"),
        "utf8_overlong": b"\xef\xbb\xbfa\xc0\x80",
        "utf8_surrogate": b"\xef\xbb\xbfa\xed\xa0\x80",
        "utf8_past_max": b"\xef\xbb\xbf\xf4\x90\x80\x80",
        "utf8_truncated_last_line": b"\xef\xbb\xbfa\r\nb\xe2\x82",
        "utf8_stray_continuation": b"\xef\xbb\xbf\x80",
        "utf8_four_bytes": b"\xef\xbb\xbf\xf0\x9f\x98\x80",
        "le_one_byte": b"\xff\xfe\x41",
        "le_three_bytes": b"\xff\xfe\x41\x00\x42",
        "le_nul_first": b"\xff\xfe\x00\x00",
        "le_lone_surrogate": b"\xff\xfe\x00\xd8\x0d\x00\x0a\x00",
        "le_text": le("[A]\r\nx=1\r\n\r\n"),
        "be_text": be("[A]\nx=1\n"),
        "be_one_byte": b"\xfe\xff\x41",
        "default_utf8_unmarked": "[Gold]\ncount=€\n".encode("utf-8"),
        "default_1252": b"[Caf\xe9]\r\nx=\x80\r\n",
        "default_gbk": "[参数]\r\n值=1\r\n".encode("gbk"),
        "default_gbk_broken": b"\x81\x0a\xff\x30",
        "split_crlf": b"a\r\nb",
        "split_cr": b"a\rb",
        "split_lf": b"a\nb",
        "split_lfcr": b"a\n\rb",
        "split_crcrlf": b"a\r\r\nb",
        "split_trailing": b"a\r\n",
        "split_trailing_twice": b"a\r\n\r\n",
        "split_only_break": b"\r\n",
        "split_nul": b"a\x00b\r\nc",
        "only_crs": b"\r" * 64,
    }
    for name, data in files.items():
        write("load", name, bytes([CP1252]) + data)
    write("load", "gbk_default", bytes([CP936]) + files["default_gbk"])
    write("load", "gbk_broken", bytes([CP936]) + files["default_gbk_broken"])
    write("load", "utf8_default", bytes([CP65001]) + files["default_utf8_unmarked"])
    write("load", "utf8_default_broken", bytes([CP65001]) + b"a\xff\xc0b")
    for pick, name in ((DEFAULT, "default"), (UTF8, "utf8"), (LE, "le"), (BE, "be")):
        write("load", "forced_" + name, bytes([CP1252 | pick << 2]) + files["le_text"])
        write("load", "forced_" + name + "_utf8", bytes([CP65001 | pick << 2]) + files["utf8_text"])


DOCUMENT_WORKED = "\r\n".join([
    "; totals of March", "top=1", "[Gold]", " count = 12 ", "Count=3", "note",
    "[ silver ]", "n=0x1A", "[GOLD]", "count=99"]) + "\r\n"


def document_seeds():
    texts = {
        "worked_example": DOCUMENT_WORKED,
        "comments_only": "; a\r\n\r\n   \r\n;b\r\n",
        "repeated_header": "[A]\nx=1\n[a]\nx=2\n[B]\ny=3\n",
        "spaced_header": "[ A ]\nx=1\n[a]\ny=1\n",
        "empty_section_name": "[]\n=5\n",
        "header_with_comment": "[A]\nk=1\n[B] ;main\nz=1\n",
        "hash_line": "[A]\n#x=1\n",
        "trailing_comment": "[A]\nx=1 ;note\n",
        "two_equals": "[A]\na=b=c\n",
        "tab_and_ideographic": "[A]\nx\t=1\ny\u3000=2\n",
        "case_duplicates": "[A]\nx=1\nX=2\n",
        "bare_then_value": "[A]\nx\nx=5\n",
        "empty_value_and_name": "[A]\nx=\n=\n=7\n",
        "quoted": "[A]\nx=\"5\"\n",
        "accented": "[é]\nÉ=1\n[É]\né=2\n",
        "lone_bracket": "[\n[A]\n[\n]\n",
        "nbsp": "[A]\n\u00a0x=1\u00a0\n",
        "nul_inside": "[A]\nx=1\u0000 2\n\u0000y=3\u0000\n",
    }
    for name, text in texts.items():
        write("document", name, bytes([CP1252]) + text.encode("utf-8"))
    write("document", "worked_utf8", bytes([CP1252]) + bom8(DOCUMENT_WORKED))
    write("document", "worked_le", bytes([CP1252]) + le(DOCUMENT_WORKED))
    write("document", "worked_be", bytes([CP936]) + be(DOCUMENT_WORKED))
    # Fuzzing found an empty section name kept past the end of a shorter last line; kept as
    # it was found.
    write("document", "shorter_value_before_empty_section", bytes.fromhex(
        "00ffffff0a5b61dfdfdfdf41dfeadf21dfdedfdfdfdfdfdf5d0a783d31010000"
        "00dfdfdfdfdf425ddfdfdfdfdfdfdfdfdfdfdfdf7adfdfdf0000000000000000"
        "0000000000000000000000434343000000000000000077000000000000000000"
        "000000000000000000280000000000000000000000a4a4a4a4a4a4a4a4a4a45d"
        "0a5b105d0a0a"))
    write("document", "gbk", bytes([CP936]) + "[参数]\r\n值=1\r\n".encode("gbk"))
    write("document", "utf8_default", bytes([CP65001]) + "[参数]\n值=1\n".encode("utf-8"))
    write("document", "lone_surrogate", bytes([CP1252]) + b"\xff\xfe[\x00\x00\xd8]\x00\n\x00x\x00=\x001\x00")


INTEGER_ROWS = [
    "12", "+7", "-15", "007", "0x1A", "0X1a", "$ff", "x10", "X10", "-0x10", "$FFFFFFFF",
    "0x80000000", "-$FFFFFFFF", "$000000001", "$100000000", "2147483647", "2147483648",
    "-2147483648", "-2147483649", "1.5", "1,000", "1e3", "12abc", "12 ;note", "\"5\"", "",
    "0x", "$", "-", "+", "   42", " -42", "- 5", "$-5", "--5", "+-5", "0", "-0", "12 ",
    "\t12", "12\u0000abc", "\u0000", "9223372036854775807", "-9223372036854775808",
    "9223372036854775808", "-9223372036854775809", "00000000000000000000000000001",
    "0x0FFFFFFF", "0xFFFFFFFg", "０", "１２",
]


def integer_seeds():
    for i, row in enumerate(INTEGER_ROWS):
        if all(ord(c) < 256 for c in row):
            write("integer", "row%02d" % i, b"\x00" + row.encode("latin-1"))
        write("integer", "row%02d_wide" % i, b"\x01" + row.encode("utf-16-le"))


EXTENSION_ROWS = [
    ["C:\\in\\a.txt", "C:\\in\\B.TXT", "C:\\in\\c.Txt"],
    ["C:\\in\\a.txt.bak", "C:\\in\\readme", "C:\\dir.txt\\readme"],
    ["C:\\in\\a.txt:s", "C:\\in\\a.", ".txt", "data.txt"],
    ["/in/a.txt", "/in/B.TXT", "/dir.txt/readme", "/in/a.txt.bak", "/in/.txt"],
    ["a.txt", "a.txt"],
    ["a.txt", "A.TXT"],
    ["", "x.TxT", ".t", "..txt", "a.tx", "a.txtt"],
]


def extension_seeds():
    for i, paths in enumerate(EXTENSION_ROWS):
        write("extension", "row%d" % i, "\n".join(paths).encode("latin-1"))
    write("extension", "full_width", b"a.\xf0\xf1\xf0\na.\xf2xt\na.t\xf1t")
    write("extension", "dotted_capital_i", b"a.\xf3\na.txt\xf3")


def escape(data):
    return data.replace(b"\\", b"\\\\")


def merge_seed(name, first, second, ok=None, ok_listed=False, odd_paths=False, code_page=CP1252):
    flags = code_page | (4 if ok is not None else 0) | (8 if ok_listed else 0) | (16 if odd_paths else 0)
    # The byte before the flags switches fast paths off: none, so every path meets the seed.
    data = escape(first) + b"\\\n" + escape(second) + b"\\\n" + (ok or b"") + bytes([0, flags])
    write("merge", name, data)


def merge_seeds():
    m = merge_seed
    m("worked_example", b"[Gold]\r\ncount=12\r\n", b"[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n")
    m("three_values", b"[K]\nv=5\n", b"[K]\nv=-2\n", b"[K]\nv=10\n", ok_listed=True)
    m("beyond_32_bits", b"[K]\nv=2147483647\nv=2147483647\n", b"[K]\nv=2147483647\n")
    m("unconvertible", b"[K]\nv=abc\nw=\nu=2147483648x\n", b"[K]\nv=99999999999\n")
    m("hex", b"[K]\nv=0x10\nw=$ff\n", b"[K]\nv=-x10\n")
    m("two_equals_skipped", b"[K]\nx=1=2\ny\n", b"[K]\n=\n=5\n")
    m("case_variants", b"[A]\nx=1\n", b"[a]\nX=2\n")
    m("case_in_one_section", b"[A]\nx=1\nX=2\n", b"[A]\nx=1\nx=2\nx\n")
    m("repeated_header", b"[A]\nx=1\n[a]\nx=100\n", b"")
    m("underscore_pairs", b"[a_b]\nc=1\n[a]\nb_c=2\n", b"[a]\nb_c=4\n")
    m("empty_key", b"[S]\n=5\n=6\n", b"[S]\n=1\n")
    m("ok_kept", b"[New]\nk=1\n", b"[Old]\nk=2\n", b"[Old]\nk=7\nkept=x\n\n[Other]\nz=3\n")
    m("ok_listed", b"[A]\nx=1\n", b"", b"[A]\nx=2\ny=abc\nbig=9999999999\n", ok_listed=True)
    m("ok_bare_entry", b"[A]\nx=3\n", b"", b"[A]\nx\nx=9\n")
    m("overflow_up", b"[A]\nx=9223372036854775807\n", b"[A]\nx=1\n", b"[A]\nx=5\n")
    m("overflow_down", b"[A]\nx=-9223372036854775808\n", b"[A]\nx=-1\n", b"[Z]\nz=1\n")
    m("overflow_case_group", b"[A]\nx=9223372036854775807\n", b"[a]\nX=9223372036854775807\n", b"")
    m("prefix_only", b"[A]\nx=9223372036854775807\nx=-1\n", b"[A]\nx=1\n")
    m("ill_formed_input", b"\xef\xbb\xbf[A]\nx=1\n\xc0\x80", b"[A]\nx=2\n", b"[A]\nx=7\n")
    m("ill_formed_ok", b"[A]\nx=1\n", b"", b"\xef\xbb\xbf[A]\nx=7\n\xed\xa0\x80")
    m("utf16_inputs", le("[参数]\r\n值=1\r\n"), be("[参数]\r\n值=2\r\n"), b"")
    m("utf16_ok", b"[A]\nx=1\n", b"", le("[A]\r\nx=5\r\n\r\n"))
    m("gbk", "[参数]\n值=1\n".encode("gbk"), "[参数]\n值=2\n".encode("gbk"), b"", code_page=CP936)
    m("unicode_into_1252", bom8("[参数]\n值=1\n"), b"[A]\nx=1\n", b"[A]\nx=0\n")
    m("lone_surrogate_name", b"\xff\xfe[\x00\x30\xd8]\x00\r\x00=\x00", b"", b"", ok_listed=True,
      code_page=CP65001)
    m("folder_and_missing", b"[A]\nx=1\n", b"[A]\nx=2\n", odd_paths=True)
    m("empty_everything", b"", b"", b"")
    m("many_keys", b"[S]\n" + b"".join(b"k%d=%d\n" % (i, i) for i in range(40)),
      b"[T]\n" + b"".join(b"k%d=%d\n" % (i, -i) for i in range(40)))
    # The rows where reading bytes as they stand could part from decoding them first.
    m("header_with_comment", b"[A] ;x\nk=1\n[A]\nk=2\n[A] ;x\nk=3\n", b"[B] ;main\nq=1\n[B]\nq=2\n")
    m("hash_key", b"[A]\n#x=1\n", b"[A]\n#X=2\n# x = 4\n")
    m("blanks_around_equals", bom8("[A]\nx\t=\t1\nx\u3000=2\n\u3000x=3\n"),
      le("[A]\r\nx\u3000 = 4\r\n\tx = 8\r\n"))
    m("lines_before_header", b"top=1\nbare\n[A]\ntop=2\n", b"x=9\n")
    m("several_equals_and_bare", b"[K]\nx=1=2\ny==\nz\nz=3\n=\n", b"[k]\nZ=4\n")
    m("values_hex_range_grouped", b"[K]\nh=0x1A\nd=$ff\nbig=9223372036854775808\ng=1,000\n",
      b"[K]\nh=x10\nX=0X7fffffff\nn=$100000000\n")
    m("mark_only_files", b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff", ok_listed=True)
    m("odd_utf16_byte", le("[K]\r\nx=1\r\n") + b"X", be("[K]\nx=2\n") + b"\x01")
    m("one_utf16_byte", b"[K]\nx=1\n", b"\xff\xfeA", b"[K]\nx=5\n")
    # A record beyond 64 bits fails as its file is read, before a later ill-formed file; case
    # variants beyond 64 bits are joined only after every file is read, so the later file fails.
    m("overflow_before_ill_formed_input", b"[A]\nx=1\n", b"\xff\xfeA",
      b"[A]\nx=9223372036854775807\nx=1\n", ok_listed=True, code_page=CP936)
    m("case_variants_overflow_after_ill_formed_input", b"[A]\nx=1\n", b"\xff\xfeA",
      b"[A]\nX=9223372036854775807\nx=1\n", ok_listed=True, code_page=CP936)
    # From a long run: the listed ok.txt (code page 936) sums x=9223372036854775807 and x=1 in
    # [A], so the merge fails with the overflow before it reaches the ill-formed b.txt (FF FE 41).
    # It was found before a byte switched fast paths off: a 0 there keeps every path on.
    found = base64.b64decode(
        "W1NdCmswPTAKa///////////////////MT0xCmsyPTIKazM9MwprND00Cms9OAprOT05CmssLCwsLCwsLCwsLCwsLCws"
        "LFutra2tra2tra3//////3dpY2s3RmFpbApcCv/+QVwKW1A9Ong9NXVyZUUKLCwsMTA9MTAKW0FdCng9OTIyMzM3MjAz"
        "Njg1NDc3NTgwNwpcCmplZltBXQp4PTEKXApbazExPQ==")
    write("merge", "listed_result_overflows_before_ill_formed_input", found[:-1] + b"\0" + found[-1:])
    m("ill_formed_last_line", b"[K]\nx=1\n", b"\xef\xbb\xbf[K]\nx=2\ny=\xc0\xaf", b"[K]\nx=5\n")
    m("cp1252_bytes", b"[Caf\xe9]\r\nx=\x80\r\n\xe9=1\r\n\xa0y\xa0=2\r\n[CAF\xc9]\r\nx=5\r\n",
      b"[caf\xe9]\r\n\xc9=4\r\n\x81\x8d=1\r\n", b"[Caf\xe9]\r\n\xe9=16\r\n")
    m("gbk_trail_brackets", b"[A]\nx=1\n[A\x81]\ny=2\n\x81[z=3\n[\x81]]\nw=4\nv\x81=5\n",
      b"[\x81]]\nw=8\n[A]\n\x81]=16\n", code_page=CP936)
    # GBK whose pairs are known and none ends in "]" is read as bytes; the second file's
    # line "[城乚" (乚 is 81 5D) is no header, and has that file decoded first.
    m("gbk_names_as_bytes", "[城]\n金=1\n银两=2\n[A]\nx=1\n[城]\n金=4\n".encode("gbk"),
      "[城]\n金=9223372036854775806\n银=-9223372036854775807\n[城乚\n乚=1\n".encode("gbk"),
      "[城]\n银两=8\n金=kept\n".encode("gbk"), code_page=CP936)
    m("utf8_unmarked_default", "[A]\nx=1\n\u00e9=2\n[\u53c2]\n\u00c9=3\n".encode("utf-8"),
      b"[A]\nx=2\n\xed\xa0\x80=1\n", code_page=CP65001)
    m("utf16_delimiter_units", le("[A]\n\u0d3d\u3d0a=1\n\u5b5d=2\n"), be("[A]\n\u0d3d\u3d0a=8\n"))
    m("existing_utf16_several", b"[Gold]\ncount=1\n", b"[GOLD]\ncount=2\nCOUNT=3\n",
      le("[gold]\r\nCOUNT=100\r\nkept=x\r\n\r\n"))


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    load_seeds()
    document_seeds()
    integer_seeds()
    extension_seeds()
    merge_seeds()
    for target in sorted(os.listdir(CORPUS)):
        print(target, len(os.listdir(os.path.join(CORPUS, target))))


if __name__ == "__main__":
    main()
