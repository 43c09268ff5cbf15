#!/usr/bin/env bash
# install-deps.sh while another apt holds the locks: every apt-get waits for dpkg's lock, and a
# run refused for a lock apt-get does not wait for is tried again, saying so. The script runs on a
# copy of itself against stand-ins for apt-get and the system commands it changes anything with,
# so the machine's packages and apt sources are never touched.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo/scripts" "$work/bin"
cp "$script" "$work/repo/scripts/install-deps.sh"

# apt-get refuses at once without a lock timeout, as when unattended-upgrades holds dpkg's lock,
# and the first update also with one, as when another update holds the lists' lock.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$STUB_DIR/apt-get.log"
case "$*" in
*DPkg::Lock::Timeout=*) ;;
*) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2; exit 100 ;;
esac
case "$*" in
*" update"*)
  if [ ! -e "$STUB_DIR/updated" ]; then
    touch "$STUB_DIR/updated"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
    exit 100
  fi ;;
esac
exit 0
STUB
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"    # as root
printf '#!/bin/sh\nexit 0\n' >"$work/bin/install"  # the apt sources stay as they are
printf '#!/bin/sh\nexit 0\n' >"$work/bin/dpkg-source"
chmod +x "$work/bin/"*

status=0
STUB_DIR=$work PATH="$work/bin:$PATH" "$work/repo/scripts/install-deps.sh" >"$work/out" 2>&1 ||
  status=$?
fail() {
  echo "FAIL: $*"
  cat "$work/out"
  echo "apt-get calls:"
  cat "$work/apt-get.log" 2>/dev/null || true
  exit 1
}
[ "$status" -eq 0 ] || fail "install-deps.sh exited with $status"
for call in update install source; do
  grep -q " $call" "$work/apt-get.log" || fail "no apt-get $call"
done
[ "$(grep -c ' update' "$work/apt-get.log")" -eq 2 ] || fail "the refused update was not tried again"
if grep -v -q 'DPkg::Lock::Timeout=[1-9]' "$work/apt-get.log"; then fail "an apt-get call without a lock timeout"; fi
grep -q '^install-deps.sh: another apt or dpkg holds a lock; waiting' "$work/out" ||
  fail "no word of the wait"
echo "install-deps.sh waits for the locks"
