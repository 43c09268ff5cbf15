#!/usr/bin/env bash
# The Linux archive as a user installs it: unpacked, ./install.sh into a home of its own, the
# plug-ins and tools used from there, ./install.sh --uninstall, and the home as it was.
#   archive.sh ARCHIVE.tar.xz WORK CLAP_SCANNER <reference arguments, see common.sh>
set -euo pipefail
archive=$1 work=$2 clap_scanner=$3
shift 3
. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work/home" "$work/out" "$work/unpacked"
write_references "$@"
tar -xJf "$archive" -C "$work/unpacked"
top=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
[ "$(basename "$top")" = "$(basename "$archive" .tar.xz)" ] || fail "the archive's folder is $(basename "$top")"
for f in install.sh README.txt LICENSE CHANGELOG.md; do expect_file "$top/$f"; done

# The user's own plug-ins and programs, which must survive.
home=$work/home
mkdir -p "$home/.vst3/Other.vst3" "$home/.local/bin"
echo keep >"$home/.vst3/Other.vst3/file"
echo keep >"$home/.local/bin/mine"
(cd "$home" && find . | sort) >"$work/before"

clean_env "$top/install.sh"
# Twice: a second install replaces the first.
clean_env "$top/install.sh" >/dev/null
expect_file "$home/.vst3/OrtelStereoCompressor.vst3/Contents/x86_64-linux/OrtelStereoCompressor.so"
expect_file "$home/.vst3/OrtelStereoCompressor.vst3/Contents/Resources/moduleinfo.json"
expect_file "$home/.lv2/OrtelStereoCompressor.lv2/manifest.ttl"
expect_file "$home/.clap/OrtelStereoCompressor.clap"
expect_file "$home/.vst3/presets/Veltrane/OrtelStereoCompressor/Default.vstpreset"
expect_file "$home/.local/share/man/man1/ortel-process.1"
for tool in ortel-process make-test-signal; do
  [ -x "$home/.local/bin/$tool" ] || fail "$tool not installed"
done

# The installed tool finds the module in ~/.vst3; lilv finds the LV2 bundle in ~/.lv2.
clean_env "$home/.local/bin/ortel-process" -q "${vst3_settings[@]}" "$work/ref/signal.wav" \
  "$work/out/vst3.wav"
same_as_reference "$work/out/vst3.wav" vst3.wav
clean_env LV2_PATH="$home/.lv2" lv2ls | grep -Fqx "$plugin_uri" || fail "lv2ls does not list $plugin_uri"
clean_env LV2_PATH="$home/.lv2" lv2apply -i "$work/ref/signal.wav" -o "$work/out/lv2.wav" \
  "${lv2_settings[@]}" "$plugin_uri" >/dev/null
same_as_reference "$work/out/lv2.wav" lv2.wav
# A third-party CLAP host loads the module from ~/.clap.
clap_scan "$clap_scanner" "$home/.clap/OrtelStereoCompressor.clap"

clean_env "$top/install.sh" --uninstall
(cd "$home" && find . | sort) >"$work/after"
diff "$work/before" "$work/after" || fail "--uninstall left the home different from before"
if clean_env "$top/install.sh" --uninstall 2>/dev/null; then
  fail "a second --uninstall found something to remove"
fi
echo "installed, used and uninstalled the archive"
