#!/usr/bin/env bash
# The Windows installer as a user runs it, in a fresh Wine prefix: silent install, the VST3
# bundle in the 64-bit Common Files\VST3 folder and the CLAP module in Common Files\CLAP, each
# loaded from there by the Windows host tests (the VST3 module with the Linux build's output, the
# CLAP module with the VST3 module's), their version resources, the uninstall entry, silent
# uninstall, nothing left.
#   windows.sh SETUP.exe VERSION WORK MODULE_OUTPUT_TEST.exe CLAP_HOST_TEST.exe
#              VERSION_RESOURCE_CHECK.exe
set -euo pipefail
setup=$1 version=$2 work=$3 output_test=$4 clap_host_test=$5 version_check=$6

. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
fresh_wine_prefix

drive=$WINEPREFIX/drive_c
bundle_dir='C:\Program Files\Common Files\VST3\OrtelStereoCompressor.vst3'
bundle=$drive/Program\ Files/Common\ Files/VST3/OrtelStereoCompressor.vst3
clap_file='C:\Program Files\Common Files\CLAP\OrtelStereoCompressor.clap'
clap=$drive/Program\ Files/Common\ Files/CLAP/OrtelStereoCompressor.clap
vendor_dir=$drive/Program\ Files/Veltrane
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrtelStereoCompressor'
(cd "$drive" && find . | sort) >"$work/before"

wine "$setup" /S
wineserver -w
[ -f "$bundle/Contents/x86_64-win/OrtelStereoCompressor.vst3" ] || fail "no module in $bundle_dir"
[ -f "$bundle/Contents/Resources/moduleinfo.json" ] || fail "no moduleinfo.json in $bundle_dir"
[ -f "$clap" ] || fail "no $clap_file"
presets=$drive/ProgramData/VST3\ Presets/Veltrane/OrtelStereoCompressor
[ -f "$presets/Default.vstpreset" ] || fail "no factory presets in %PROGRAMDATA%\\VST3 Presets"
# The class id as Windows hosts print it.
grep -q F2AEE70D00DE4F4E566578616B6F6F32 "$presets/Default.vstpreset" || fail "Default.vstpreset names another class"
[ -f "$vendor_dir/OrtelStereoCompressor/Uninstall.exe" ] || fail "no uninstaller"

# The entry under the installed programs.
wine reg query "$key" /reg:64 | tr -d '\r' >"$work/entry"
cat "$work/entry"
# A value of the entry: the text after "    Name    REG_xx    ".
value() { sed -nE "s/^ +$1 +REG_[A-Z]+ +//p" "$work/entry"; }
uninstaller='"C:\Program Files\Veltrane\OrtelStereoCompressor\Uninstall.exe"'
[ "$(value DisplayName)" = OrtelStereoCompressor ] || fail "DisplayName: $(value DisplayName)"
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion: $(value DisplayVersion)"
[ "$(value Publisher)" = Veltrane ] || fail "Publisher: $(value Publisher)"
[ "$(value UninstallString)" = "$uninstaller" ] || fail "UninstallString: $(value UninstallString)"
[ "$(value QuietUninstallString)" = "$uninstaller /S" ] || fail "QuietUninstallString: $(value QuietUninstallString)"
[[ "$(value EstimatedSize)" =~ ^0x[0-9a-f]+$ && "$(value EstimatedSize)" != 0x0 ]] ||
  fail "EstimatedSize: $(value EstimatedSize)"

# The installed modules in the Windows host tests: the VST3 module against the Linux build's
# output, the CLAP module through our CLAP host suite (its output against the build's VST3
# module's); their version resources.
ORTEL_TEST_INSTALLED_BUNDLE=$bundle_dir wine "$output_test"
ORTEL_TEST_INSTALLED_CLAP_MODULE=$clap_file wine "$clap_host_test"
for module in "$bundle_dir\\Contents\\x86_64-win\\OrtelStereoCompressor.vst3" "$clap_file"; do
  wine "$version_check" "$module" \
    "Fixed=$version.0" "FileVersion=$version" "ProductVersion=$version" \
    ProductName=OrtelStereoCompressor CompanyName=Veltrane
done

wine 'C:\Program Files\Veltrane\OrtelStereoCompressor\Uninstall.exe' /S
# The uninstaller runs on from a copy of itself; wait for it.
wineserver -w
if wine reg query "$key" /reg:64 >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
(cd "$drive" && find . | sort) >"$work/after"
# The drive is as before the install, but for Wine's own bookkeeping and the empty folder in
# %TEMP% that every NSIS uninstaller runs its copy from (the copy is gone; Windows' temporary-file
# cleanup takes the folder).
ignored='^\./windows/|^\./users/[^/]+/Temp/~nsu[0-9A-Za-z]*\.tmp$'
[ -z "$(find "$drive/users" -path '*/Temp/~nsu*.tmp/*')" ] || fail "the uninstaller's copy is left in %TEMP%"
diff <(grep -Ev "$ignored" "$work/before") <(grep -Ev "$ignored" "$work/after") ||
  fail "the uninstall left the drive different from before the install"
echo "installed, used and uninstalled the Windows installer"
