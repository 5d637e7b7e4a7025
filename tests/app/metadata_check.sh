#!/usr/bin/env bash
# The desktop entry and the AppStream metadata pass their validators without a warning, as
# the Debian package's lint and software centres read them. Skips (77) without the tools.
set -euo pipefail
dir=$1
command -v appstreamcli >/dev/null || { echo "appstreamcli missing: skipped"; exit 77; }
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate missing: skipped"; exit 77; }
# Exits non-zero on warnings too; --no-net: no URL is fetched.
appstreamcli validate --no-net --explain "$dir/tevuna.metainfo.xml"
# Exits 0 on warnings and hints: anything it says counts.
said=$(desktop-file-validate "$dir/tevuna.desktop" 2>&1) || true
if [ -n "$said" ]; then
  echo "desktop-file-validate: $said" >&2
  exit 1
fi
echo "desktop entry and metainfo valid"
