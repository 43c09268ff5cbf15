#!/usr/bin/env bash
# The Windows installer where users meet it after the first install, each case in a fresh Wine
# prefix:
#   in-use-update     an update while a host has the CLAP module loaded: the module not in use is
#                     replaced at once, the one in use at the restart, which the exit code asks for;
#                     an update that can't write a file changes nothing
#   in-use-uninstall  an uninstall while a host has the VST3 module loaded, after an update that
#                     waits for the restart: removed at the restart, which keeps an install made
#                     before it
#   install-dir       /D= chooses the folder, updates keep to it, a new /D= leaves no uninstaller
#                     behind
# A host is ortel-hold-module.exe: it has the module loaded from the moment it says so until the
# test closes its input.
#   windows_update.sh CASE SETUP.exe ZIP VERSION WORK HOLD_MODULE.exe
set -euo pipefail
case=$1 setup=$2 zip=$3 version=$4 work=$5 hold_module=$6

. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
fresh_wine_prefix

drive=$WINEPREFIX/drive_c
common=$drive/Program\ Files/Common\ Files
clap=$common/CLAP/OrtelStereoCompressor.clap
clap_win='C:\Program Files\Common Files\CLAP\OrtelStereoCompressor.clap'
vst3=$common/VST3/OrtelStereoCompressor.vst3/Contents/x86_64-win/OrtelStereoCompressor.vst3
vst3_win='C:\Program Files\Common Files\VST3\OrtelStereoCompressor.vst3\Contents\x86_64-win\OrtelStereoCompressor.vst3'
default_dir=$drive/Program\ Files/Veltrane/OrtelStereoCompressor
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrtelStereoCompressor'
session='HKLM\System\CurrentControlSet\Control\Session Manager'
# Wine passes on the low byte of an exit code: 3010, "done, restart needed", reads 194.
readonly restart_needed=194

# What the release ships, to compare the installed modules with.
unzip -q "$zip" -d "$work/zip"
new=$work/zip/OrtelStereoCompressor-$version-win64
# The installer where cmd can start it with a /D= path holding a space (NSIS takes it unquoted).
mkdir -p "$drive/ortel-test"
cp "$setup" "$drive/ortel-test/setup.exe"

# Runs the installer silently with ARGS as its command line's end; prints its exit status.
run_setup() {
  local status=0
  wine cmd /c "C:\\ortel-test\\setup.exe /S $*" >&2 || status=$?
  echo "$status"
}

snapshot() { (cd "$drive" && find . | sort) >"$work/$1"; }
# The drive as it was, but for Wine's own bookkeeping.
same_drive_as() {
  snapshot after
  diff <(grep -Ev '^\./windows/' "$work/$1") <(grep -Ev '^\./windows/' "$work/after") ||
    fail "$2"
}

# The renames and removals booked for the restart (reg says on stdout when there are none).
pending_renames() {
  local out
  if out=$(wine reg query "$session" /v PendingFileRenameOperations 2>/dev/null); then
    printf '%s\n' "$out" | tr -d '\r'
  fi
}

# A host with MODULE loaded until release_module.
hold_module() {
  coproc HOST { wine "$hold_module" "$1"; }
  local line
  IFS= read -r line <&"${HOST[0]}" || true
  [ "${line%$'\r'}" = loaded ] || fail "the host did not load $1: $line"
}
release_module() {
  exec {HOST[1]}>&-
  wait "$HOST_PID" || fail "the host did not unload its module"
}

# Windows' restart as far as the files go: every process ends, the next start does the renames.
restart() {
  wineserver -k || true
  wineserver -w
  wine cmd /c exit
  wineserver -w
  [ -z "$(pending_renames)" ] || fail "renames left after the restart: $(pending_renames)"
}

case $case in
in-use-update)
  [ "$(run_setup)" = 0 ] || fail "the first install failed"
  # The version before this one: the installed modules with a byte more. A host has its CLAP
  # module loaded.
  printf x >>"$clap"
  printf x >>"$vst3"
  cp "$clap" "$work/old.clap"
  hold_module "$clap_win"
  status=$(run_setup)
  [ "$status" = "$restart_needed" ] ||
    fail "an update over a module in use answered $status, not that a restart is needed"
  cmp "$vst3" "$new/OrtelStereoCompressor.vst3/Contents/x86_64-win/OrtelStereoCompressor.vst3" ||
    fail "the VST3 module, not in use, was not updated"
  cmp "$clap" "$work/old.clap" || fail "the CLAP module was changed under the host that has it loaded"
  pending_renames | grep -qF "$clap_win.new" || fail "no rename of the CLAP module at the restart: $(pending_renames)"
  # A second try before the restart asks for it again and books nothing that undoes the first.
  status=$(run_setup)
  [ "$status" = "$restart_needed" ] || fail "a second update before the restart answered $status"
  release_module
  restart
  cmp "$clap" "$new/OrtelStereoCompressor.clap" || fail "after the restart the CLAP module is not the new one"
  [ ! -e "$clap.new" ] || fail "the staged CLAP module is left after the restart"
  # With nothing loaded the update is done at once.
  printf x >>"$clap"
  status=$(run_setup)
  [ "$status" = 0 ] || fail "an update with nothing in use answered $status"
  cmp "$clap" "$new/OrtelStereoCompressor.clap" || fail "the CLAP module was not updated"
  [ -z "$(pending_renames)" ] || fail "an update with nothing in use booked renames: $(pending_renames)"
  # An update that can't write a file fails and leaves the installed version as it was.
  printf x >>"$vst3"
  cp "$vst3" "$work/old.vst3"
  mkdir "$clap.new"
  status=$(run_setup)
  [ "$status" = 2 ] || fail "an update that could not write the CLAP module answered $status"
  cmp "$vst3" "$work/old.vst3" || fail "the failed update changed the VST3 module"
  [ ! -e "$vst3.new" ] || fail "the failed update left its staged VST3 module"
  ;;

in-use-uninstall)
  snapshot before
  # Installed into a folder whose path cmd needs no quotes for, so that the uninstaller can run
  # from a copy outside it and be waited for (_?= is what an NSIS uninstaller passes its copy).
  [ "$(run_setup '/D=C:\Ortel')" = 0 ] || fail "the install failed"
  # An update the restart has yet to finish: its CLAP module waits beside the one a host had.
  hold_module "$clap_win"
  [ "$(run_setup)" = "$restart_needed" ] || fail "an update over a loaded CLAP module asked for no restart"
  release_module
  cp "$drive/Ortel/Uninstall.exe" "$work/uninstall.exe"
  hold_module "$vst3_win"
  status=0
  wine "$work/uninstall.exe" /S '_?=C:\Ortel' || status=$?
  [ "$status" = "$restart_needed" ] ||
    fail "an uninstall with the VST3 module in use answered $status, not that a restart is needed"
  pending_renames | grep -qF "$vst3_win" || fail "the VST3 module is not removed at the restart: $(pending_renames)"
  [ ! -e "$vst3" ] || fail "the VST3 module is still where hosts look for it"
  # Installed again before the restart, with the host still there: the restart keeps the new
  # install.
  [ "$(run_setup '/D=C:\Ortel')" = 0 ] || fail "an install after an uninstall that waits for the restart failed"
  release_module
  restart
  cmp "$vst3" "$new/OrtelStereoCompressor.vst3/Contents/x86_64-win/OrtelStereoCompressor.vst3" ||
    fail "the restart removed the VST3 module installed after the uninstall"
  cmp "$clap" "$new/OrtelStereoCompressor.clap" || fail "the restart removed the CLAP module installed after the uninstall"
  wine 'C:\Ortel\Uninstall.exe' /S
  wineserver -w
  [ -z "$(pending_renames)" ] || fail "an uninstall with nothing in use booked renames: $(pending_renames)"
  rm -rf "$drive"/users/*/Temp/~nsu*.tmp
  same_drive_as before "after the uninstalls and the restart the drive is not as before the install"
  ;;

install-dir)
  snapshot before
  [ "$(run_setup '/D=C:\Other Dir')" = 0 ] || fail "the install into C:\\Other Dir failed"
  [ -f "$drive/Other Dir/Uninstall.exe" ] || fail "no uninstaller in C:\\Other Dir"
  for notice in "$new"/licences/*; do
    cmp "$notice" "$drive/Other Dir/licences/${notice##*/}" || fail "no licence notice ${notice##*/} in C:\\Other Dir"
  done
  # An update without /D= goes where the installed version is.
  [ "$(run_setup)" = 0 ] || fail "the update failed"
  [ ! -e "$default_dir" ] || fail "the update wrote into the default folder beside C:\\Other Dir"
  wine reg query "$key" /v UninstallString /reg:64 | tr -d '\r' |
    grep -qF '"C:\Other Dir\Uninstall.exe"' || fail "the uninstall entry does not name C:\\Other Dir"
  # A new /D= moves it: no uninstaller is left in the old folder.
  [ "$(run_setup '/D=C:\Third')" = 0 ] || fail "the install into C:\\Third failed"
  [ ! -e "$drive/Other Dir" ] || fail "C:\\Other Dir is left: $(ls -R "$drive/Other Dir")"
  wine 'C:\Third\Uninstall.exe' /S
  # The uninstaller runs on from a copy of itself; wait for it.
  wineserver -w
  if wine reg query "$key" /reg:64 >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
  rm -rf "$drive"/users/*/Temp/~nsu*.tmp
  same_drive_as before "after the uninstall the drive is not as before the install"
  ;;

*) fail "no case $case" ;;
esac
echo "windows installer: $case"
