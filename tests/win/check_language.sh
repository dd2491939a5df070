#!/bin/sh
# tarnwick-merge.exe speaks the Windows UI language, which Wine takes from
# LANG when it starts: Chinese for a Chinese one, English for any other. Run
# on the host, as a program started inside Wine inherits its starter's.
# usage: check_language.sh TARNWICK-MERGE.EXE
set -eu
exe=$1
loader=${WINELOADER:-wine}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "language check: $*" >&2
  exit 1
}

# Runs the program in the scratch folder under a LANG alone; its output, CRs dropped.
run() {
  language=$1
  shift
  (cd "$scratch" && env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$language" "$loader" "$exe" "$@" \
    2>&1 | tr -d '\r')
}

for language in zh_CN.UTF-8 en_US.UTF-8 C.UTF-8; do
  first=$(run "$language" --help | head -n 1)
  case $language in
    zh*) expected="用法：tarnwick-merge [-o OUTPUT] FILE..." ;;
    *) expected="usage: tarnwick-merge [-o OUTPUT] FILE..." ;;
  esac
  [ "$first" = "$expected" ] || fail "under LANG=$language --help begins \"$first\""
done

printf '[Gold]\r\ncount=12\r\n' >"$scratch/a.txt"
printf '[GOLD]\r\nCOUNT=3\r\nnote\r\n' >"$scratch/b.txt"
out=$(run zh_CN.UTF-8 --dry-run --report --explain '[gold] count' a.txt b.txt)
for line in "开始合并文本数据..." "  [Gold] count：新 -> 15" "0 个条目保持不变" \
  "  第 3 行：\"note\" 没有 \"=\"：跳过" "解释 [Gold] count：" "  并入它的大小写变体：[GOLD] COUNT" \
  "  运行将写入的总计：15"; do
  printf '%s\n' "$out" | grep -qxF -- "$line" || fail "the Chinese dry run lacks \"$line\": $out"
done
[ ! -e "$scratch/ok.txt" ] || fail "the dry run wrote ok.txt"
echo "tarnwick-merge.exe: Chinese under a Chinese UI language, English under others"
