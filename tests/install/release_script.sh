#!/usr/bin/env bash
# scripts/release.sh's checks before it builds, on copies of the sources whose
# scripts/install-deps.sh and debian/rules are stand-ins that note they ran (the rules then stop
# the release): a git checkout with uncommitted changes is refused before anything runs; a clean
# one is dated by its commit; outside git (also inside another repository) the release is dated
# by debian/changelog; a missing or disagreeing version stops it before it builds.
#   release_script.sh SOURCE_DIR WORK
set -euo pipefail
source_dir=$1 work=$2

. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
base=$work/sources
bash "$(dirname "$0")/copy_tree.sh" "$source_dir" "$base" --no-deps
for stub in scripts/install-deps.sh debian/rules; do
  printf '#!/bin/sh\ntouch "$RAN/%s"\n[ %s = install-deps.sh ]\n' "${stub##*/}" "${stub##*/}" >"$base/$stub"
  chmod 755 "$base/$stub"
done
changelog_date=$(dpkg-parsechangelog -l "$base/debian/changelog" -STimestamp)

# Copies the stand-in sources to a folder named $1 (with a space), as a git checkout of one
# commit if $2 is "git".
sources() {
  local dir="$work/$1 folder"
  cp -a "$base" "$dir"
  if [ "${2:-}" = git ]; then
    git -C "$dir" init -q
    git -C "$dir" add -A
    GIT_COMMITTER_DATE=@1700000000 git -C "$dir" -c user.name=t -c user.email=t@example.com \
      commit -q -m sources
  fi
  echo "$dir"
}

# Runs the copy's release.sh without a date given; its output in $out, what ran in $ran.
release() {
  local dir=$1
  ran=$work/ran-$(basename "$dir" | tr ' ' -)
  out=$ran.out
  mkdir -p "$ran"
  if env -u SOURCE_DATE_EPOCH RAN="$ran" "$dir/scripts/release.sh" >"$out" 2>&1; then
    fail "release.sh in $dir went through: $(cat "$out")"
  fi
}

# Uncommitted changes, to a file of the commit or a new one: refused, naming the file, before
# anything runs.
for change in modified new; do
  dir=$(sources "$change" git)
  if [ "$change" = modified ]; then echo change >>"$dir/README.md"; file=README.md; else
    echo new >"$dir/notes.txt"; file=notes.txt; fi
  release "$dir"
  grep -q "uncommitted changes" "$out" || fail "$change file: not refused: $(cat "$out")"
  grep -q "$file" "$out" || fail "$change file: the refusal names no $file: $(cat "$out")"
  [ -z "$(ls -A "$ran")" ] || fail "$change file: ran $(ls "$ran") before refusing"
  [ ! -e "$dir/dist" ] || fail "$change file: dist/ written before refusing"
done

# Where the date comes from: the commit, or the changelog outside git, even inside another
# repository. Each installs what it needs first, and goes on to build (the stand-in rules).
dir=$(sources committed git)
release "$dir"
grep -q "dated @1700000000 " "$out" || fail "a clean checkout is not dated by its commit: $(cat "$out")"
[ -e "$ran/install-deps.sh" ] && [ -e "$ran/rules" ] || fail "a clean checkout: ran only $(ls "$ran"): $(cat "$out")"
dir=$(sources unpacked)
release "$dir"
grep -q "dated @$changelog_date " "$out" || fail "outside git, not dated by debian/changelog: $(cat "$out")"
[ -e "$ran/install-deps.sh" ] && [ -e "$ran/rules" ] || fail "outside git: ran only $(ls "$ran"): $(cat "$out")"
mkdir -p "$work/repository"
git -C "$work/repository" init -q
cp -a "$(sources inner)" "$work/repository/sources"
release "$work/repository/sources"
grep -q "dated @$changelog_date " "$out" || fail "inside another repository, not dated by debian/changelog: $(cat "$out")"

# No version, or a changelog at another one: stopped before the build.
for fault in "no version" "another changelog version"; do
  dir=$(sources "${fault// /-}")
  if [ "$fault" = "no version" ]; then
    sed -i 's/^project(OrtelStereoCompressor VERSION [0-9.]* /project(OrtelStereoCompressor /' "$dir/CMakeLists.txt"
  else
    sed -i '1s/(\([0-9.]*\)-/(9.\1-/' "$dir/debian/changelog"
  fi
  release "$dir"
  grep -q "version" "$out" || fail "$fault: no word of the version: $(cat "$out")"
  [ ! -e "$ran/rules" ] || fail "$fault: the build went ahead: $(cat "$out")"
done
echo "release.sh refuses uncommitted changes, dates the release and checks the version"
