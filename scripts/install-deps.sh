#!/bin/sh
# Installs every Debian package the build, the tests and the programs need.
# Safe to run again: apt-get skips what is already there.
set -eu
export DEBIAN_FRONTEND=noninteractive

PACKAGES="
  build-essential cmake ninja-build pkg-config git
  libgtest-dev googletest libbenchmark-dev libinih-dev
  libicu-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine xvfb xauth x11-utils imagemagick fonts-wqy-microhei
  icoutils
  dpkg-dev lintian desktop-file-utils appstream groff-base man-db unzip file
  clang clang-format clang-tidy libclang-rt-14-dev
  gettext
  python3 locales time
"

missing=""
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi

# The merge benchmark's GBK shape reads its files under this locale, as
# Chinese Windows reads them in its default code page 936.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.gbk'; then
  localedef -i zh_CN -f GBK zh_CN.GBK
fi

# The suites check the command line's Chinese texts under this locale.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# scripts/compare-results.py runs both builds under a single-byte default code
# page too, as a Western European Windows reads its files.
if ! locale -a 2>/dev/null | grep -qix 'en_US.iso88591'; then
  localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
fi

# The command line's terminal tests open pseudo-terminals. A bare chroot or
# container can have /dev without the devpts mount behind /dev/pts.
if ! grep -qs '^[^ ]* /dev/pts devpts ' /proc/mounts; then
  mkdir -p /dev/pts
  mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts ||
    echo "install-deps: /dev/pts could not be mounted; the terminal tests need it" >&2
fi
