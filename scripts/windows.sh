#!/usr/bin/env bash
# Builds the Windows program and its installer on Debian, from Debian's packages and sources:
#   scripts/windows.sh [toolchain|program|installer|all|test|has-toolchain]   (default: all)
# toolchain: Qt 6.4.2 (qtbase, qtsvg, qtimageformats), SQLite, libical and QtKeychain for 64-bit
#   Windows, built once with mingw-w64 into the cache folder; a first build takes about 45
#   minutes on 2 cores, a later run finds it and goes on at once.
# program: the calendar itself, cross-compiled against that tree into build/windows.
# installer: dist/Tevuna桌面日历-<version>-win64.exe (NSIS, per user, no administrator).
# test: all of it, then the installer and the program under Wine (tests/windows).
# has-toolchain: true when the tool chain has been built here; installs and builds nothing.
# The cache is $TEVUNA_WINDOWS_CACHE, by default ~/.cache/tevuna-windows.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stage=${1:-all}
cache=${TEVUNA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tevuna-windows}
prefix="$cache/prefix"
jobs=$(nproc)
export TEVUNA_WINDOWS_PREFIX="$prefix"
toolchain_file="$top/cmake/mingw-w64-x86_64.cmake"

say() { printf '[windows %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

if [ "$stage" = has-toolchain ]; then
  [ -f "$cache/stamps/toolchain" ]
  exit
fi
bash "$top/scripts/deps.sh" --windows

# Debian's source packages, fetched through a sources list and lists folder of our own so the
# machine's apt configuration stays as it is.
fetch_sources() {
  local src="$cache/src"
  mkdir -p "$src/lists/partial"
  if [ ! -f "$src/sources.list" ]; then
    printf '%s\n' \
      'deb-src http://deb.debian.org/debian bookworm main' \
      'deb-src http://deb.debian.org/debian-security bookworm-security main' >"$src/sources.list"
  fi
  local apt=(-o "Dir::Etc::SourceList=$src/sources.list" -o Dir::Etc::SourceParts=-
    -o "Dir::State::Lists=$src/lists")
  (cd "$src" && apt-get -qq "${apt[@]}" update && for p in "$@"; do
    apt-get -qq "${apt[@]}" --download-only source "$p" ||
      say "Debian's archive did not give every file of $p; the cache's own copy is used"
  done) 2>&1 | grep -v '^W: Download is performed unsandboxed' || true
}

# The first of the given archives that is in the cache's source folder.
archive() {
  local f
  for f in "$@"; do
    [ -f "$cache/src/$f" ] && { printf '%s\n' "$cache/src/$f"; return; }
  done
  echo "windows.sh: none of $* is in $cache/src: Debian's archive did not answer for it" >&2
  echo "  (put the upstream release of the same version there under one of those names)" >&2
  exit 1
}

unpack() { # archive folder
  rm -rf "$cache/build/$2" && mkdir -p "$cache/build/$2"
  tar -xf "$1" -C "$cache/build/$2" --strip-components=1
}

done_stamp() { [ -f "$cache/stamps/$1" ]; }
mark_done() { mkdir -p "$cache/stamps" && touch "$cache/stamps/$1"; }

cross_cmake() { # source build [options]
  local s=$1 b=$2
  shift 2
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$b" -j "$jobs" | progress
  cmake --install "$b" >/dev/null
}

# Ninja's [n/m] lines, one in fifty, so a long build shows it is alive.
progress() { awk '/^\[[0-9]+\/[0-9]+\]/ { if (++n % 50 == 1) { print "  " $1; fflush() } next } { print; fflush() }'; }

build_toolchain() {
  if done_stamp toolchain; then
    say "tool chain found in $cache"
    return
  fi
  say "building the Windows tool chain into $cache (about 45 minutes on 2 cores, once)"
  fetch_sources qt6-base qt6-svg qt6-imageformats sqlite3 libical3 qtkeychain

  if ! done_stamp sqlite; then
    say "SQLite (Debian's sqlite3 source, its amalgamation built for Windows)"
    unpack "$(archive sqlite3_3.40.1.orig.tar.xz)" sqlite
    (cd "$cache/build/sqlite" && ./configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
    mkdir -p "$prefix/lib" "$prefix/include" "$prefix/bin"
    (cd "$cache/build/sqlite" &&
      x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_ENABLE_FTS5 -DSQLITE_THREADSAFE=1 -c sqlite3.c -o sqlite3.o &&
      x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o &&
      cp sqlite3.h sqlite3ext.h "$prefix/include/")
    mark_done sqlite
  fi
  # Qt's modules, each configured against Debian's own Qt 6.4.2 as the host tools.
  local qt=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
  if ! done_stamp qtbase; then
    say "qtbase 6.4.2 (Debian's qt6-base source; about 25 minutes)"
    unpack "$(archive qt6-base_6.4.2+dfsg.orig.tar.xz)" qtbase
    # Debian's source drops wintab (tablets) and its bundled SQLite; the calendar needs neither.
    cross_cmake "$cache/build/qtbase" "$cache/build/qtbase/out" "${qt[@]}" \
      -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DINPUT_openssl=no
    mark_done qtbase
  fi
  if ! done_stamp qtsvg; then
    say "qtsvg 6.4.2"
    unpack "$(archive qt6-svg_6.4.2.orig.tar.xz qtsvg-6.4.2.tar.xz)" qtsvg
    cross_cmake "$cache/build/qtsvg" "$cache/build/qtsvg/out" "${qt[@]}"
    mark_done qtsvg
  fi
  if ! done_stamp qtimageformats; then
    say "qtimageformats 6.4.2 (WebP)"
    unpack "$(archive qt6-imageformats_6.4.2.orig.tar.xz)" qtimageformats
    cross_cmake "$cache/build/qtimageformats" "$cache/build/qtimageformats/out" "${qt[@]}"
    mark_done qtimageformats
  fi
  if ! done_stamp libical; then
    say "libical 3.0.16"
    unpack "$(archive libical3_3.0.16.orig.tar.gz)" libical
    # The engine expands the rules itself: no ICU, no GLib, no bindings.
    cross_cmake "$cache/build/libical" "$cache/build/libical/out" -DSTATIC_ONLY=True \
      -DLIBICAL_BUILD_TESTING=False -DICAL_BUILD_DOCS=False -DICAL_GLIB=False \
      -DGOBJECT_INTROSPECTION=False -DWITH_CXX_BINDINGS=False -DCMAKE_DISABLE_FIND_PACKAGE_ICU=True \
      -DCMAKE_DISABLE_FIND_PACKAGE_BDB=True -DUSE_BUILTIN_TZDATA=True
    mark_done libical
  fi
  if ! done_stamp qtkeychain; then
    say "QtKeychain 0.13.2 (Windows Credential Manager)"
    unpack "$(archive qtkeychain_0.13.2.orig.tar.gz qtkeychain-0.13.2.tar.gz)" qtkeychain
    cross_cmake "$cache/build/qtkeychain" "$cache/build/qtkeychain/out" "${qt[@]}" \
      -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF
    mark_done qtkeychain
  fi
  mark_done toolchain
  say "tool chain ready in $cache"
}

# The program's DLLs, Qt's and mingw's, found by what each file imports, beside it.
deploy_dlls() { # folder
  local dir=$1 changed=1 f dll found
  local search=("$prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
  while [ "$changed" = 1 ]; do
    changed=0
    while IFS= read -r -d '' f; do
      for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
        [ -e "$dir/$dll" ] && continue
        for found in "${search[@]}"; do
          if [ -f "$found/$dll" ]; then
            cp "$found/$dll" "$dir/"
            changed=1
            break
          fi
        done
      done
    done < <(find "$dir" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
  done
}

build_program() {
  local build="$top/build/windows" stage="$top/build/windows/stage"
  say "the calendar for Windows, into $build"
  mkdir -p "$build"
  # The program's icon, from the artwork the Linux desktop shows.
  rsvg-convert -w 256 -h 256 "$top/resources/artwork/tevuna.svg" -o "$build/tevuna-256.png"
  convert "$build/tevuna-256.png" -define icon:auto-resize=256,64,48,32,24,16 "$build/tevuna.ico"
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH= "$prefix/bin/qt-cmake" \
    -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTEVUNA_TESTS=OFF -DTEVUNA_BENCH=OFF \
    -DTEVUNA_WERROR=ON -DTEVUNA_WINDOWS_ICON="$build/tevuna.ico" >/dev/null
  cmake --build "$build" -j "$jobs" --target tevuna | progress

  rm -rf "$stage" && mkdir -p "$stage"/{platforms,styles,imageformats,iconengines,tls,translations}
  cp "$build/src/app/tevuna.exe" "$stage/"
  cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$prefix/plugins/styles/"*.dll "$stage/styles/"
  cp "$prefix/plugins/imageformats/"*.dll "$stage/imageformats/"
  cp "$prefix/plugins/iconengines/"*.dll "$stage/iconengines/"
  # The calendar server over https: Windows' own TLS.
  cp "$prefix/plugins/tls/qschannelbackend.dll" "$stage/tls/"
  # Qt's own Chinese texts (buttons of its dialogs): the same files as Debian's
  # qt6-translations-l10n, which holds no code.
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm /usr/share/qt6/translations/qt_zh_CN.qm \
    "$stage/translations/"
  # Qt finds its plug-ins and texts from the program's folder.
  printf '[Paths]\r\nPrefix = .\r\n' >"$stage/qt.conf"
  deploy_dlls "$stage"
  # Release files carry no debugging symbols (mingw's runtime would be a third of the size).
  find "$stage" \( -iname '*.dll' -o -iname '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
  say "program staged in $stage ($(du -sh "$stage" | cut -f1))"
}

build_installer() {
  local build="$top/build/windows" stage="$top/build/windows/stage"
  local version
  version=$(sed -n 's/^project(tevuna VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
  mkdir -p "$top/dist"
  local out="$top/dist/Tevuna桌面日历-$version-win64.exe"
  # What the uninstaller removes: exactly what was installed, so the notes stay.
  (cd "$stage" && {
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|^|  Delete "$INSTDIR\\|; s|$|"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|^|  RMDir "$INSTDIR\\|; s|$|"|'
  }) >"$build/uninstall-files.nsh"
  makensis -INPUTCHARSET UTF8 -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out" \
    -DICON="$build/tevuna.ico" -DUNINSTALL_FILES="$build/uninstall-files.nsh" \
    "$top/resources/windows/installer.nsi"
  say "installer: $out ($(du -h "$out" | cut -f1))"
}

case "$stage" in
toolchain) build_toolchain ;;
program)
  build_toolchain
  build_program
  ;;
installer | all)
  build_toolchain
  build_program
  build_installer
  ;;
test)
  build_toolchain
  build_program
  build_installer
  version=$(sed -n 's/^project(tevuna VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
  bash "$top/tests/windows/wine_installer.sh" "$top/dist/Tevuna桌面日历-$version-win64.exe" \
    "${TEVUNA_WINDOWS_SHOTS:-}"
  ;;
*)
  echo "usage: windows.sh [toolchain|program|installer|all|test|has-toolchain]" >&2
  exit 2
  ;;
esac
