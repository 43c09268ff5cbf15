#!/usr/bin/env bash
# The libpng the Windows modules are built from (scripts/install-deps.sh pins Debian's source
# package) is the newest apt offers: a security update to Debian 12's libpng fails this test until
# the pin takes it. Reads apt's local source index, which install-deps.sh updated, so it also runs
# offline.
#   libpng_pin.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

. "$(dirname "$0")/common.sh"

pinned=$(sed -n 's/^png_version=//p' "$source_dir/scripts/install-deps.sh")
[ -n "$pinned" ] || fail "no png_version= in scripts/install-deps.sh"
offered=$(apt-cache showsrc libpng1.6 2>/dev/null | sed -n 's/^Version: //p')
[ -n "$offered" ] ||
  fail "apt knows no libpng1.6 source package: run scripts/install-deps.sh (it adds the source indexes)"
newest=$pinned
for v in $offered; do
  if dpkg --compare-versions "$v" gt "$newest"; then newest=$v; fi
done
[ "$newest" = "$pinned" ] ||
  fail "libpng1.6 $pinned is pinned in scripts/install-deps.sh, apt offers $newest: take it"
echo "libpng1.6 $pinned, the newest apt offers"
