#!/usr/bin/env bash
# Writes the pictures of resources/source, their text turned into glyph outlines, to the same
# places under resources/ (the ones the program is built with). Run after changing a source
# picture, with the tool of a build:   tools/outline-artwork.sh build/test/tools/tevuna-outline-text
# The outlines are those of the first installed face of each font-family list (on Debian, the
# fonts-noto-cjk package's Noto Sans CJK SC).
set -euo pipefail
tool=$1
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top/resources/source"
for source in */*.svg; do
  QT_QPA_PLATFORM=offscreen "$tool" "$source" "$top/resources/$source"
  echo "outlined $source"
done
