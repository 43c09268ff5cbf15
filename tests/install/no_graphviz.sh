#!/usr/bin/env bash
# Without graphviz's dot (hidden in a mount namespace of its own): the package build configures,
# without the picture's target; a build with the tests stops and names the package to install.
#   no_graphviz.sh SOURCE_DIR WORK
set -euo pipefail
source_dir=$1 work=$2

[ "$(id -u)" = 0 ] || { echo "not root: dot cannot be hidden"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
: >"$work/not-dot"
export SOURCE_DIR=$source_dir WORK=$work
unshare --mount --propagation private bash <<'SCRIPT'
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
for dot in $(which -a dot); do mount --bind "$WORK/not-dot" "$dot"; done
cd "$SOURCE_DIR"
cmake --preset package -B "$WORK/package" >"$WORK/package.log" 2>&1 ||
  fail "the package preset does not configure without dot: $(tail -5 "$WORK/package.log")"
if cmake --build "$WORK/package" --target help | grep -q graph-svg; then fail "a graph-svg target without dot"; fi
if cmake --preset debug -B "$WORK/debug" >"$WORK/debug.log" 2>&1; then
  fail "a build with the tests configured without dot"
fi
tr -s "\n " "  " <"$WORK/debug.log" | grep -q "install graphviz" || fail "the error names no package: $(tail -5 "$WORK/debug.log")"
SCRIPT
echo "configured without graphviz"
