#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test: the debug build, the Windows
# module cross-built and tested under Wine and the arm64 build tested under qemu (both after
# debug: they compare with the debug build's output), the address/undefined-behaviour sanitizer
# build and the thread sanitizer build; then
# the release artefacts, installed, used and removed as users do it (compared with the debug
# and Windows builds' outputs).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)
for preset in debug windows arm64 asan tsan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== release"
# release.sh releases a commit and refuses uncommitted changes: the tests release the working
# tree as it is, from a copy outside git (at a path with a space, as users' paths may have).
tree="build/release tree"
rm -rf "$tree"
bash tests/install/copy_tree.sh . "$tree"
JOBS=$jobs "$tree/scripts/release.sh"
cmake -S tests/install -B build/install-tests -DORTEL_DIST_DIR="$PWD/$tree/dist"
JOBS=$jobs ctest --test-dir build/install-tests -j "$jobs" --output-on-failure
