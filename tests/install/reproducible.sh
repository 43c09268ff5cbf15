#!/usr/bin/env bash
# The same sources released again, from a copy in another folder (its path with a space), give
# the same bytes as the release in DIST, dated the same.
#   reproducible.sh SOURCE_DIR DIST WORK
set -euo pipefail
source_dir=$1 dist=$2 work=$3

rm -rf "$work"
src="$work/another folder/src"
bash "$(dirname "$0")/copy_tree.sh" "$source_dir" "$src"

# The first release's date: its archive members carry it.
first=$(TZ=UTC tar -tvJf "$(ls "$dist"/*-linux-x86_64.tar.xz)" --full-time | awk 'NR == 1 {print $4 " " $5}')
SOURCE_DATE_EPOCH=$(date -u -d "$first" +%s) "$src/scripts/release.sh"
if ! diff "$dist/SHA256SUMS" "$src/dist/SHA256SUMS"; then
  echo "FAIL: the second release differs from the first" >&2
  exit 1
fi
echo "released twice, the same bytes"
