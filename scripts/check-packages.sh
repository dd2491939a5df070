#!/bin/bash
# Builds the Debian package and the Windows zip and checks them: that the
# package's build, made as packagers make it (CMake's default generator, Unix
# Makefiles, and BUILD_TESTING off), holds no test; the files a
# plain install puts where, the desktop entry, the AppStream data and the
# manual pages; lintian on the package; what the zip holds. Then installs the
# package, runs the installed programs once, purges it and checks that
# nothing of it is left under /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8

fail() {
  echo "package check: $*" >&2
  exit 1
}

# Compares a file's bytes with the expected text given in printf's notation.
expect_bytes() {
  cmp -s "$1" <(printf "$2") || {
    echo "package check: $1 holds:" >&2
    od -c "$1" >&2
    fail "$1 is not as expected"
  }
}

scratch="$(mktemp -d)"
cleanup() {
  if [ -n "${installed:-}" ]; then dpkg --purge tarnwick >/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The zip packs the Windows build; both builds are incremental. Make runs one
# job unless told otherwise.
for preset in debian windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
done
[ ! -e build/debian/tests ] && ctest --test-dir build/debian -N | grep -qx 'Total Tests: 0' ||
  fail "the build with BUILD_TESTING off holds tests"
rm -rf build/package
cpack --preset debian >/dev/null
cpack --preset windows >/dev/null
# The desktop id and the icon sizes, as the build gives them.
# shellcheck source=/dev/null
source build/debian/packaging/package_names.sh
debs=(build/package/tarnwick_*_amd64.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "not one Debian package: ${debs[*]}"
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
zip="build/package/Tarnwick-$version-win32.zip"
[ -f "$zip" ] || fail "no $zip"
[ "$(build/debian/app/cli/tarnwick-merge --version)" = "tarnwick-merge $version" ] ||
  fail "tarnwick-merge --version does not name the project's version $version"

echo "--- a plain install"
prefix="$scratch/prefix"
cmake --install build/debian --prefix "$prefix" >/dev/null
expected_files="bin/tarnwick
bin/tarnwick-merge
share/applications/$app_id.desktop
share/doc/tarnwick/changelog.gz
share/doc/tarnwick/copyright
share/locale/zh_CN/LC_MESSAGES/tarnwick-merge.mo
share/man/zh_CN/man1/tarnwick-merge.1
$(for size in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${size}x$size/apps/$app_id.png"; done)
share/man/man1/tarnwick-merge.1
share/man/man1/tarnwick.1
share/metainfo/$app_id.metainfo.xml"
installed_files="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)"
[ "$installed_files" = "$(echo "$expected_files" | sort)" ] ||
  fail "the install holds other files:"$'\n'"$(diff <(echo "$expected_files" | sort) - <<<"$installed_files")"

desktop="$prefix/share/applications/$app_id.desktop"
desktop-file-validate "$desktop"
for line in "Type=Application" "Name=Tarnwick" "Exec=tarnwick" "Icon=$app_id" "Terminal=false" \
  "Categories=Utility;"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
done
grep -q '^Comment=[A-Za-z]' "$desktop" || fail "the desktop entry has no English comment"
grep -q '^Comment\[zh_CN\]=' "$desktop" || fail "the desktop entry has no Chinese comment"

appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
grep -qF "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream data does not name version $version"

for page in "$prefix"/share/man/man1/*.1 "$prefix"/share/man/zh_CN/man1/*.1; do
  warnings="$(groff -ww -man -Tutf8 -z "$page" 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  grep -q "^\.TH .* \"Tarnwick $version\"" "$page" || fail "$(basename "$page") does not name $version"
done
echo "manual pages: groff -ww clean"

for size in "${icon_sizes[@]}"; do
  file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png" |
    grep -qF "PNG image data, $size x $size, 8-bit/color RGBA" || fail "the $size-pixel icon is no such PNG"
done
# One picture for both systems: the Windows icon stores its 256-pixel image as the same PNG.
python3 - build/windows/icon/tarnwick.ico "$prefix/share/icons/hicolor/256x256/apps/$app_id.png" <<'EOF'
import struct, sys
ico = open(sys.argv[1], 'rb').read()
count = struct.unpack_from('<H', ico, 4)[0]
for index in range(count):
    width, _, _, _, _, _, length, offset = struct.unpack_from('<BBBBHHII', ico, 6 + 16 * index)
    if width == 0 and ico[offset:offset + 4] == b'\x89PNG':
        sys.exit(0 if ico[offset:offset + length] == open(sys.argv[2], 'rb').read() else
                 'the 256-pixel icon differs from the Windows icon\'s')
sys.exit('the Windows icon has no 256-pixel PNG')
EOF
echo "icons: ${icon_sizes[*]} pixels, the same picture as the Windows icon"

echo "--- the Debian package"
[ "$(dpkg-deb -f "$deb" Package)" = tarnwick ] || fail "the package is not named tarnwick"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libicu72 libqt6widgets6 libstdc++6; do
  [[ "$depends" == *"$library "* ]] || fail "the package does not depend on $library: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "the package has no long description"
lint="$(lintian --fail-on error "$deb" 2>&1)" || { echo "$lint" >&2; fail "lintian found errors"; }
grep -v '^running with root privileges' <<<"$lint" || true
echo "lintian: no errors"

echo "--- the Windows zip"
top="Tarnwick-$version-win32"
entries="$(unzip -Z1 "$zip" | sort)"
[ "$entries" = "$(printf '%s\n' "$top/README.txt" "$top/Tarnwick.exe" "$top/tarnwick-merge.exe" | sort)" ] ||
  fail "the zip holds: $entries"
unzip -q "$zip" -d "$scratch/zip"
readme="$scratch/zip/$top/README.txt"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has a line not ended by CR LF"
[ "$(tr -cd '\r' <"$readme" | wc -c)" = "$(wc -l <"$readme")" ] || fail "README.txt has a lone CR"
grep -q "Windows Vista" "$readme" || fail "README.txt does not name the systems"
# UTF-8 with its mark, so that Notepad on every Windows version reads the Chinese.
[ "$(od -An -tx1 -N3 "$readme" | tr -d ' \n')" = efbbbf ] ||
  fail "README.txt does not begin with the UTF-8 byte-order mark"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "README.txt is not UTF-8"
# The same headings in both halves, the Chinese ones first.
last_chinese=0
for heading in "使用方法" "ok.txt 写在哪里" "读取的格式" "命令行" "支持的系统"; do
  line="$(grep -nF -m1 "$heading" "$readme" | cut -d: -f1)"
  [ -n "$line" ] || fail "README.txt has no Chinese heading $heading"
  [ "$line" -gt "$last_chinese" ] && last_chinese=$line
done
for heading in "How to use it" "Where ok.txt goes" "The formats it reads" "The command line" \
  "Systems it runs on"; do
  line="$(grep -nF -m1 "$heading" "$readme" | cut -d: -f1)"
  [ -n "$line" ] || fail "README.txt has no English heading $heading"
  [ "$line" -gt "$last_chinese" ] || fail "README.txt gives \"$heading\" before the Chinese text"
done
file -b "$scratch/zip/$top/tarnwick-merge.exe" | grep -q '^PE32 executable (console) Intel 80386' ||
  fail "tarnwick-merge.exe is not a 32-bit console program"
python3 tests/win/check_executable.py "$scratch/zip/$top/Tarnwick.exe" >/dev/null ||
  fail "the zipped Tarnwick.exe fails its checks"
# Its manifest and version record carry the project's version, as the package does.
exe="$scratch/zip/$top/Tarnwick.exe"
wrestool -x --raw --type=24 --name=1 "$exe" | grep -F "name=\"Tarnwick\" version=\"$version.0\"" >/dev/null ||
  fail "the manifest of Tarnwick.exe does not name version $version.0"
wrestool -x --raw --type=16 --name=1 "$exe" |
  python3 -c 'import sys; sys.exit(sys.argv[1].encode("utf-16-le") not in sys.stdin.buffer.read())' \
    "$version.0" || fail "the version record of Tarnwick.exe does not name version $version.0"
echo "zip: $(echo "$entries" | wc -l) files, README.txt in Chinese and English, UTF-8 with its mark and CR LF, Tarnwick.exe checked"

echo "--- install, run and purge"
# Two checks on one machine must not install and purge the one package at once.
exec 9>/tmp/tarnwick-package-check.lock
flock -w 600 9 || fail "another package check holds the lock"
if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q "install ok installed"; then
  fail "tarnwick is installed already; remove it first (dpkg --purge tarnwick)"
fi
find /usr -xdev | sort >"$scratch/usr-before"
installed=1
dpkg -i "$deb" >/dev/null
[ "$(man -w tarnwick-merge)" = /usr/share/man/man1/tarnwick-merge.1.gz ] || fail "man does not find tarnwick-merge"
[ "$(LC_ALL=zh_CN.UTF-8 man -w tarnwick-merge)" = /usr/share/man/zh_CN/man1/tarnwick-merge.1.gz ] ||
  fail "man does not find the Chinese page of tarnwick-merge under zh_CN.UTF-8"
# The installed program finds its catalog under /usr/share/locale.
LC_ALL=zh_CN.UTF-8 /usr/bin/tarnwick-merge --help | grep -qF "用法：tarnwick-merge" ||
  fail "the installed tarnwick-merge --help is not Chinese under zh_CN.UTF-8"
LC_ALL=C.UTF-8 /usr/bin/tarnwick-merge --help | grep -qF "usage: tarnwick-merge" ||
  fail "the installed tarnwick-merge --help is not English under C.UTF-8"

mkdir "$scratch/run"
printf '[Gold]\r\ncount=12\r\n' >"$scratch/run/a.txt"
printf '[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n' >"$scratch/run/b.txt"
(cd "$scratch/run" && /usr/bin/tarnwick-merge a.txt b.txt >log.txt)
expect_bytes "$scratch/run/ok.txt" '\xef\xbb\xbf[Gold]\r\ncount=15\r\n\r\n[Tin]\r\nx=-7\r\n\r\n'
expect_bytes "$scratch/run/log.txt" \
  "开始合并文本数据...\n$scratch/run/a.txt\n$scratch/run/b.txt\n合并成功：$scratch/run/ok.txt\n"
# The desktop program starts from the package and stays up until it is ended.
status=0
(cd "$scratch/run" && QT_QPA_PLATFORM=offscreen timeout 2 /usr/bin/tarnwick >/dev/null 2>&1) || status=$?
[ "$status" = 124 ] || fail "the installed tarnwick ended with status $status"

dpkg --purge tarnwick >/dev/null
installed=
dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q "install ok installed" && fail "tarnwick is still installed"
left="$(find /usr -xdev | sort | comm -13 "$scratch/usr-before" -)"
[ -z "$left" ] || fail "left under /usr after the purge:"$'\n'"$left"
echo "installed, ran tarnwick-merge (in English and Chinese) and tarnwick, purged: nothing left under /usr"
