#!/usr/bin/env bash
# The package built the way Debian and Ubuntu packagers build one: dpkg-buildpackage -us -uc -b
# in a fresh copy of the sources at a path with a space, with DEB_BUILD_OPTIONS=parallel=N. The
# .deb and the build's record are in the parent folder, the build ran N jobs, and nothing else
# was written beside the sources.
#   dpkg_buildpackage.sh SOURCE_DIR VERSION WORK
set -euo pipefail
source_dir=$1 version=$2 work=$3

. "$(dirname "$0")/common.sh"

rm -rf "$work"
parent="$work/fresh clone"
tree=$parent/ortel-stereo-compressor
bash "$(dirname "$0")/copy_tree.sh" "$source_dir" "$tree" --no-deps
# Not the rules' former fixed 2.
jobs=3
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$work/log" 2>&1 ||
  fail "dpkg-buildpackage -us -uc -b failed: $(tail -20 "$work/log")"
stem=ortel-stereo-compressor_${version}-1_amd64
expected=$(printf '%s\n' "$stem.buildinfo" "$stem.changes" "$stem.deb" ortel-stereo-compressor | LC_ALL=C sort)
[ "$(ls "$parent" | LC_ALL=C sort)" = "$expected" ] || fail "beside the sources: $(ls "$parent")"
[ ! -e "$tree/dist" ] || fail "the build wrote $tree/dist"
grep -q "cmake --build --preset package -j $jobs\$" "$work/log" ||
  fail "the build did not run parallel=$jobs's jobs: $(grep 'cmake --build' "$work/log")"
echo "dpkg-buildpackage -us -uc -b built $stem.deb"
