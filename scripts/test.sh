#!/usr/bin/env bash
# Installs what is missing, checks the layout of every source, builds and tests the engine on
# its own, then builds everything with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test through ctest; then the Windows program under
# Wine, where the Windows tool chain has been built.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/deps.sh" --tests

# Every source as the repository's .clang-format lays it out.
find "$top/src" "$top/tests" "$top/bench" "$top/tools" \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

# The engine builds and passes its tests alone, without Qt.
engine="$top/build/engine"
cmake -S "$top" -B "$engine" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTEVUNA_ENGINE_ONLY=ON \
  -DTEVUNA_BENCH=OFF -DTEVUNA_WERROR=ON -DTEVUNA_SANITIZE=ON >/dev/null
cmake --build "$engine" -j "$(nproc)"
ctest --test-dir "$engine" --output-on-failure -j "$(nproc)"

build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTEVUNA_WERROR=ON -DTEVUNA_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# Qt and fontconfig keep caches for the life of the process: leaks are not faults here.
export ASAN_OPTIONS=detect_leaks=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The Windows program and its installer under Wine, where this machine has built the Windows
# tool chain (once, about 45 minutes; it is not downloaded).
if bash "$top/scripts/windows.sh" has-toolchain; then
  bash "$top/scripts/windows.sh" test
else
  echo "Wine tests skipped: no Windows tool chain here; build it once with 'bash scripts/windows.sh toolchain' (about 45 minutes)."
fi
