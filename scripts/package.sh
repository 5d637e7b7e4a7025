#!/usr/bin/env bash
# Builds the Debian package dist/tevuna_<version>_amd64.deb from debian/ (a Release build in
# build/package, without tests, benchmarks or fuzzers; the dependencies computed by
# dpkg-shlibdeps) and checks it with lintian, appstreamcli and desktop-file-validate.
# Installs what is missing first, as run.sh does. Works from any folder.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/deps.sh" --package
cd "$top"
dpkg-checkbuilddeps

# One version for both: the package's (debian/changelog) is the project's (CMakeLists.txt).
version=$(dpkg-parsechangelog -S Version)
project=$(sed -n 's/^project(tevuna VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$project" ]; then
  echo "debian/changelog says $version, CMakeLists.txt says $project: add a changelog entry" >&2
  exit 1
fi

case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=$(nproc)" ;;
esac
if command -v ccache >/dev/null; then
  # debhelper gives the build a HOME of its own: keep the user's cache and its settings.
  conf=${CCACHE_CONFIGPATH:-${XDG_CONFIG_HOME:-$HOME/.config}/ccache/ccache.conf}
  [ -f "$conf" ] && export CCACHE_CONFIGPATH="$conf"
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
  export TEVUNA_LAUNCHER=ccache
fi

arch=$(dpkg-architecture -q DEB_HOST_ARCH)
deb="dist/tevuna_${version}_${arch}.deb"
rm -f "$deb"
# What dpkg-buildpackage -b does, without leaving .changes and .buildinfo files in the folder
# above the source tree. Rules-Requires-Root is no: no fakeroot needed.
debian/rules clean
debian/rules build
debian/rules binary
[ -s "$deb" ] || { echo "no $deb was made" >&2; exit 1; }

# Every warning is either fixed or overridden with its reason (debian/tevuna.lintian-overrides).
lintian --fail-on error,warning --display-info "$deb"
staged=debian/tevuna/usr/share
appstreamcli validate --no-net "$staged/metainfo/tevuna.metainfo.xml"
desktop-file-validate "$staged/applications/tevuna.desktop"
echo "built and checked $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
