#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks every file lands where desktops look,
# and the network module where the program looks for it (the second argument, from bin/).
set -euo pipefail
build=$1
module_from_bin=${2:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/tevuna share/applications/tevuna.desktop share/metainfo/tevuna.metainfo.xml \
         share/icons/hicolor/scalable/apps/tevuna.svg share/man/man1/tevuna.1; do
  [ -s "$prefix/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
[ -x "$prefix/bin/tevuna" ] || { echo "bin/tevuna is not executable" >&2; exit 1; }
# The resident reminders, where the program looks for them beside its own folder.
[ -x "$prefix/libexec/tevuna/tevuna-remind" ] ||
  { echo "libexec/tevuna/tevuna-remind is missing or not executable" >&2; exit 1; }
if [ -n "$module_from_bin" ] && [ ! -s "$prefix/bin/$module_from_bin/tevuna-network.so" ]; then
  echo "missing after install: bin/$module_from_bin/tevuna-network.so" >&2
  exit 1
fi
if [ -n "$module_from_bin" ]; then
  # An installed program takes its network part only from where it was installed, never from
  # the build tree it was made in: without the module it says so.
  rm "$prefix/bin/$module_from_bin/tevuna-network.so"
  mkdir "$prefix/home"
  said=$(echo pw | TEVUNA_HOME="$prefix/home" QT_QPA_PLATFORM=offscreen \
    timeout 60 "$prefix/bin/tevuna" --sync-setup http://127.0.0.1:9/ user 2>&1 >/dev/null || true)
  grep -q '无法载入程序的网络部分' <<<"$said" ||
    { echo "an installed program without its module said: $said" >&2; exit 1; }
fi
grep -qx 'Exec=tevuna' "$prefix/share/applications/tevuna.desktop"
grep -qx 'Icon=tevuna' "$prefix/share/applications/tevuna.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/tevuna.desktop"
fi
if command -v appstreamcli >/dev/null; then
  # Warnings fail the check too.
  appstreamcli validate --no-net "$prefix/share/metainfo/tevuna.metainfo.xml" >/dev/null
fi
echo "installed files in place"
