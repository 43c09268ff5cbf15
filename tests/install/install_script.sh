#!/usr/bin/env bash
# The Linux archive's install.sh on a small archive of stand-in files, where users meet it going
# wrong: CDPATH set, a folder it may not write, an interruption, the user's own files in the
# way or edited after the install, an update, and a system install of an archive another user
# unpacked (as root: that part runs in a mount namespace of its own with an empty /usr/local).
#   install_script.sh CASE INSTALL_SH WORK    (CASE: cdpath, ownership, unwritable, interrupted,
#                                             users_files, update, needs_root, system)
set -euo pipefail
mode=$1 install_sh=$(realpath "$2") work=$3

. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
# Everything here must be reachable by the other user the tests run as.
base=$(mktemp -d)
chmod 755 "$base"
trap 'chmod -R u+w "$base" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$base"' EXIT

# As root, the tests drop to "nobody" where a user who is not root matters; otherwise they run
# as whoever runs them.
if [ "$(id -u)" = 0 ]; then
  other=nobody
  as_other() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
else
  other=$(id -un)
  as_other() { "$@"; }
fi

# An archive like the release's with files that say which version they are, in $1. Version 2
# drops the LV2 UI module and adds a preset.
make_archive() {
  local dir=$1 version=$2
  mkdir -p "$dir/plugins/vst3/OrtelStereoCompressor.vst3/Contents/x86_64-linux" \
    "$dir/plugins/vst3/OrtelStereoCompressor.vst3/Contents/Resources" \
    "$dir/plugins/lv2/OrtelStereoCompressor.lv2" "$dir/plugins/clap" "$dir/bin" "$dir/man"
  local f
  for f in plugins/vst3/OrtelStereoCompressor.vst3/Contents/x86_64-linux/OrtelStereoCompressor.so \
    plugins/lv2/OrtelStereoCompressor.lv2/OrtelStereoCompressor.so plugins/clap/OrtelStereoCompressor.clap \
    bin/ortel-process bin/make-test-signal; do
    echo "$f $version" >"$dir/$f"
    chmod 755 "$dir/$f"
  done
  for f in plugins/vst3/OrtelStereoCompressor.vst3/Contents/Resources/moduleinfo.json \
    plugins/lv2/OrtelStereoCompressor.lv2/manifest.ttl man/ortel-process.1; do
    echo "$f $version" >"$dir/$f"
    chmod 644 "$dir/$f"
  done
  if [ "$version" = 1 ]; then
    echo "ui 1" >"$dir/plugins/lv2/OrtelStereoCompressor.lv2/OrtelStereoCompressor_ui.so"
    chmod 755 "$dir/plugins/lv2/OrtelStereoCompressor.lv2/OrtelStereoCompressor_ui.so"
  else
    mkdir -p "$dir/plugins/vst3/OrtelStereoCompressor.vst3/Contents/Resources/presets"
    echo "preset 2" >"$dir/plugins/vst3/OrtelStereoCompressor.vst3/Contents/Resources/presets/Gentle.vstpreset"
  fi
  cp "$install_sh" "$dir/install.sh"
  chmod 755 "$dir/install.sh"
}

# Every entry below $1 with its type, mode, owner and content.
snapshot() {
  (cd "$1" && find . -printf '%y %m %u %p\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}

# The files of archive $1 as installed into the home $2, each compared with its source.
expect_installed() {
  local archive=$1 home=$2 src rel dest
  while IFS= read -r src; do
    rel=${src#"$archive"/}
    case "$rel" in
      plugins/*) rel=${rel#plugins/}; dest=$home/.${rel%%/*}/${rel#*/} ;;
      bin/*) dest=$home/.local/$rel ;;
      man/*) dest=$home/.local/share/man/man1/${rel#man/} ;;
      *) continue ;;
    esac
    cmp -s "$src" "$dest" || fail "$dest is not the archive's $rel"
  done < <(find "$archive" -type f)
}

# Runs install.sh as the other user with home $1; its output in $work/out, its status in $status.
run_install() {
  local home=$1
  shift
  status=0
  as_other env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@" >"$work/out" 2>&1 ||
    status=$?
}

expect_failure() {
  local what=$1 pattern=$2
  [ "$status" != 0 ] || fail "$what: exit status 0; said: $(cat "$work/out")"
  grep -Eq "$pattern" "$work/out" || fail "$what: no '$pattern' in: $(cat "$work/out")"
}

new_home() {
  local home=$base/$1
  mkdir -p "$home"
  touch "$home.pid"
  chown "$other" "$home" "$home.pid"
  echo "$home"
}

v1=$base/archive-1/OrtelStereoCompressor
v2=$base/archive-2/OrtelStereoCompressor
make_archive "$v1" 1
make_archive "$v2" 2

# CDPATH exported, with a folder of the archive's name on it: the script still installs from
# its own folder, with sh (dash) and with bash. Copied alone, it finds nothing to install and
# says so.
case_cdpath() {
  mkdir -p "$base/cdpath/OrtelStereoCompressor"
  for shell in sh bash; do
    home=$(new_home "cdpath-$shell")
    cd "$base/archive-1"
    run_install "$home" CDPATH="$base/cdpath" "$shell" OrtelStereoCompressor/install.sh
    cd "$work"
    [ "$status" = 0 ] || fail "$shell with CDPATH: status $status: $(cat "$work/out")"
    expect_installed "$v1" "$home"
    [ -z "$(find "$home" -name '*[*]*')" ] || fail "$shell with CDPATH made: $(find "$home" -name '*[*]*')"
  done
  mkdir -p "$base/alone"
  cp "$install_sh" "$base/alone/install.sh"
  home=$(new_home alone-home)
  run_install "$home" sh "$base/alone/install.sh"
  expect_failure "install.sh without an archive" "nothing to install"
  [ -z "$(ls -A "$home")" ] || fail "install.sh without an archive wrote into the home"
}

# The files belong to the user, programs and modules 0755, the rest 0644, whoever owns the
# archive (here root, or the user).
case_ownership() {
  home=$(new_home owner)
  run_install "$home" "$v1/install.sh"
  [ "$status" = 0 ] || fail "install: $(cat "$work/out")"
  expect_installed "$v1" "$home"
  while read -r kind perm owner path; do
    [ "$owner" = "$other" ] || fail "$path belongs to $owner"
    case "$kind:$path" in
      d:*) want=755 ;;
      f:*.so | f:*.clap | f:*/bin/*) want=755 ;;
      *) want=644 ;;
    esac
    [ "$perm" = "$want" ] || fail "$path has mode $perm, not $want"
  done < <(find "$home/.vst3" "$home/.lv2" "$home/.clap" "$home/.local" -printf '%y %m %u %p\n')
}

# A folder the user may not write (as root, which may write anywhere, the user is "nobody"):
# the run fails saying why, and leaves nothing of itself; a failing update keeps the earlier
# install whole, and --uninstall still removes it.
case_unwritable() {
  home=$(new_home readonly)
  as_other mkdir "$home/.vst3"
  chmod 555 "$home/.vst3"
  before=$(snapshot "$home")
  run_install "$home" "$v1/install.sh"
  expect_failure "install into a read-only ~/.vst3" "install failed: .*(Permission denied|$home/.vst3)"
  [ "$(snapshot "$home")" = "$before" ] || fail "the failed install left files:$(diff <(echo "$before") <(snapshot "$home"))"
  chmod 755 "$home/.vst3"
  run_install "$home" "$v1/install.sh"
  [ "$status" = 0 ] || fail "install: $(cat "$work/out")"
  installed=$(snapshot "$home")
  chmod 555 "$home/.vst3/OrtelStereoCompressor.vst3/Contents/Resources"
  run_install "$home" "$v2/install.sh"
  expect_failure "update into a read-only bundle folder" "install failed: "
  chmod 755 "$home/.vst3/OrtelStereoCompressor.vst3/Contents/Resources"
  [ "$(snapshot "$home")" = "$installed" ] || fail "the failed update changed the install:$(diff <(echo "$installed") <(snapshot "$home"))"
  expect_installed "$v1" "$home"
}

# Interrupted (SIGINT, SIGTERM) while it copies the VST3 module: a stand-in for install(1)
# signals the script first. Nothing of the run is left, the earlier install is whole.
case_interrupted() {
  mkdir -p "$base/bin"
  cat >"$base/bin/install" <<'EOF'
#!/bin/sh
case "$*" in *OrtelStereoCompressor.vst3/Contents/x86_64-linux/*) kill "-$SIGNAL" "$(cat "$PIDFILE")" ;; esac
exec /usr/bin/install "$@"
EOF
  chmod 755 "$base/bin/install"
  for signal in INT TERM; do
    for start in fresh update; do
      home=$(new_home "signal-$signal-$start")
      if [ "$start" = update ]; then
        run_install "$home" "$v1/install.sh"
        [ "$status" = 0 ] || fail "install: $(cat "$work/out")"
      fi
      before=$(snapshot "$home")
      run_install "$home" PATH="$base/bin:/usr/bin:/bin" SIGNAL=$signal PIDFILE="$home.pid" \
        sh -c 'echo $$ >"$PIDFILE"; exec sh "$0"' "$v2/install.sh"
      expect_failure "SIG$signal during an install ($start)" "install failed: interrupted"
      [ "$(snapshot "$home")" = "$before" ] ||
        fail "SIG$signal ($start) left:$(diff <(echo "$before") <(snapshot "$home"))"
    done
  done
}

# The user's own file where the archive installs one: named, nothing written; --force
# replaces it. A file edited after the install: an update names it; --uninstall keeps and
# names it and removes the rest, saying from where.
case_users_files() {
  home=$(new_home theirs)
  as_other mkdir -p "$home/.local/bin"
  echo mine >"$home/.local/bin/make-test-signal"
  chown "$other" "$home/.local/bin/make-test-signal"
  before=$(snapshot "$home")
  run_install "$home" "$v1/install.sh"
  expect_failure "install over the user's own file" "$home/.local/bin/make-test-signal \(not installed by this archive\)"
  grep -q -- --force "$work/out" || fail "no word of --force: $(cat "$work/out")"
  [ "$(snapshot "$home")" = "$before" ] || fail "the refused install wrote:$(diff <(echo "$before") <(snapshot "$home"))"
  run_install "$home" "$v1/install.sh" --force
  [ "$status" = 0 ] || fail "install --force: $(cat "$work/out")"
  expect_installed "$v1" "$home"

  edited=$home/.lv2/OrtelStereoCompressor.lv2/manifest.ttl
  echo "# my change" >>"$edited"
  run_install "$home" "$v2/install.sh"
  expect_failure "update over an edited file" "$edited \(changed since it was installed\)"
  run_install "$home" "$v1/install.sh" --uninstall
  [ "$status" = 0 ] || fail "uninstall: $(cat "$work/out")"
  grep -Fq "kept (changed since it was installed): $edited" "$work/out" || fail "the edited file not named: $(cat "$work/out")"
  grep -q "# my change" "$edited" || fail "--uninstall removed the edited $edited"
  for where in "$home/.vst3" "$home/.lv2" "$home/.clap" "$home/.local/bin" "$home/.local/share/man/man1"; do
    grep -F "removed from" "$work/out" | grep -Fq "$where" || fail "--uninstall does not say it removed from $where: $(cat "$work/out")"
  done
  left=$(cd "$home" && find . -type f | LC_ALL=C sort)
  [ "$left" = "./.lv2/OrtelStereoCompressor.lv2/manifest.ttl" ] || fail "--uninstall left: $left"
}

# An update replaces the files, removes the one version 2 no longer has, and --uninstall then
# leaves the home as it was. The same from an install whose manifest has no checksums (1.0.0's).
case_update() {
  for earlier in "with checksums" "without checksums"; do
    home=$(new_home "update-$earlier")
    before=$(snapshot "$home")
    run_install "$home" "$v1/install.sh"
    [ "$status" = 0 ] || fail "install: $(cat "$work/out")"
    if [ "$earlier" = "without checksums" ]; then
      sed -i 's/^[0-9a-f]\{64\} //' "$home/.local/share/ortel-stereo-compressor/installed-files"
    fi
    run_install "$home" "$v2/install.sh"
    [ "$status" = 0 ] || fail "update ($earlier): $(cat "$work/out")"
    expect_installed "$v2" "$home"
    [ ! -e "$home/.lv2/OrtelStereoCompressor.lv2/OrtelStereoCompressor_ui.so" ] ||
      fail "the update ($earlier) left the file version 2 no longer has"
    run_install "$home" "$v2/install.sh" --uninstall
    [ "$status" = 0 ] || fail "uninstall ($earlier): $(cat "$work/out")"
    [ "$(snapshot "$home")" = "$before" ] || fail "update ($earlier) and uninstall left:$(diff <(echo "$before") <(snapshot "$home"))"
  done
}

# --system without root: a plain word of what to do, nothing written.
case_needs_root() {
  for args in "--system" "--system --uninstall"; do
    home=$(new_home "system-${args// /}")
    # shellcheck disable=SC2086
    run_install "$home" "$v1/install.sh" $args
    expect_failure "install.sh $args as $other" "needs root \(sudo ./install.sh $args\)"
    [ -z "$(ls -A "$home")" ] || fail "install.sh $args as $other wrote into the home"
  done
}

# --system as root, of an archive that "nobody" unpacked with files anyone may write: the
# installed files are root's, programs and modules 0755, the rest 0644; folders 0755 whatever
# root's umask. Then --system --uninstall leaves /usr/local as it was.
case_system() {
  [ "$(id -u)" = 0 ] || { echo "not root: the system install is not tested"; exit 77; }
  theirs=$base/theirs
  mkdir -p "$theirs"
  chown nobody "$theirs"
  as_other cp -r "$v1" "$theirs/"
  as_other chmod -R a+w "$theirs"
  [ "$(stat -c %U "$theirs/OrtelStereoCompressor/bin/ortel-process")" = nobody ] || fail "the archive is not nobody's"

  unshare --mount --propagation private bash -s "$theirs/OrtelStereoCompressor" <<'EOF' || fail "the system install test failed"
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
archive=$1
mount -t tmpfs -o mode=755 tmpfs /usr/local
mkdir /usr/local/bin /usr/local/lib
before=$(find /usr/local -printf '%y %m %u %p\n' | sort)
(umask 077 && env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/root "$archive/install.sh" --system) ||
  fail "install.sh --system failed"
[ -f /usr/local/lib/vst3/OrtelStereoCompressor.vst3/Contents/x86_64-linux/OrtelStereoCompressor.so ] ||
  fail "nothing installed into /usr/local/lib/vst3"
found=0
while read -r kind perm owner group path; do
  found=$((found + 1))
  [ "$owner:$group" = root:root ] || fail "$path belongs to $owner:$group"
  case "$kind:$path" in
    d:*) want=755 ;;
    f:*.so | f:*.clap | f:/usr/local/bin/*) want=755 ;;
    *) want=644 ;;
  esac
  [ "$perm" = "$want" ] || fail "$path has mode $perm, not $want"
done < <(find /usr/local -mindepth 1 -printf '%y %m %u %g %p\n')
[ "$found" -gt 10 ] || fail "only $found entries installed"
env -i PATH=/usr/local/bin:/usr/bin:/bin "$archive/install.sh" --system --uninstall >/dev/null ||
  fail "install.sh --system --uninstall failed"
after=$(find /usr/local -printf '%y %m %u %p\n' | sort)
[ "$before" = "$after" ] || fail "--system --uninstall left: $(diff <(echo "$before") <(echo "$after"))"
EOF
}

"case_$mode"
echo "install.sh: $mode: as it should"
