#!/usr/bin/env bash
# The same sources released again, from a copy in another folder, give the same bytes as the
# release in DIST (same commit time).
#   reproducible.sh SOURCE_DIR DIST WORK
set -euo pipefail
source_dir=$1 dist=$2 work=$3

rm -rf "$work"
mkdir -p "$work/src/build"
# The working tree as it is (tracked and new files), and the unpacked third-party sources.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$source_dir" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
  (cd "$source_dir" && xargs -0 cp --parents -t "$work/src")
cp -r "$source_dir/build/deps" "$work/src/build/deps"

SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct) "$work/src/scripts/release.sh"
if ! diff "$dist/SHA256SUMS" "$work/src/dist/SHA256SUMS"; then
  echo "FAIL: the second release differs from the first" >&2
  exit 1
fi
echo "released twice, the same bytes"
