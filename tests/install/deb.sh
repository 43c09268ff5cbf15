#!/usr/bin/env bash
# The Debian package as a user gets it: apt-get install, the plug-ins and tools from the system
# folders only, apt-get purge, and nothing of it left.
#   deb.sh PACKAGE.deb WORK JUCE_HOST_TEST CLAP_SCANNER <reference arguments, see common.sh>
set -euo pipefail
deb=$1 work=$2 juce_host_test=$3 clap_scanner=$4
shift 4
. "$(dirname "$0")/common.sh"

pkg=ortel-stereo-compressor
# Nothing else is installed for it (leave the machine as it was).
apt=(apt-get -y -q --no-install-recommends -o DPkg::Lock::Timeout=600)
rm -rf "$work"
mkdir -p "$work/home" "$work/out"
write_references "$@"

if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q ' installed$'; then
  fail "$pkg is installed already; this test installs and removes it"
fi
# Whatever happens below, the machine is left without the package.
trap 'if dpkg-query -W "$pkg" >/dev/null 2>&1; then "${apt[@]}" purge "$pkg" >/dev/null; fi' EXIT

DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$(realpath "$deb")"
dpkg -L "$pkg" >"$work/listed"

expect_file /usr/lib/vst3/OrtelStereoCompressor.vst3/Contents/x86_64-linux/OrtelStereoCompressor.so
expect_file /usr/lib/vst3/OrtelStereoCompressor.vst3/Contents/Resources/moduleinfo.json
expect_file /usr/lib/lv2/OrtelStereoCompressor.lv2/manifest.ttl
clap_module=/usr/lib/clap/OrtelStereoCompressor.clap
expect_file $clap_module
expect_file /usr/share/doc/$pkg/copyright
presets=/usr/share/vst3/presets/Veltrane/OrtelStereoCompressor
expect_file "$presets/Default.vstpreset"
for tool in ortel-process make-test-signal; do
  expect_file /usr/bin/$tool
  expect_file /usr/share/man/man1/$tool.1.gz
done

# LV2: lilv finds it in /usr/lib/lv2 and runs it.
clean_env LV2_PATH=/usr/lib/lv2 lv2ls | grep -Fqx "$plugin_uri" || fail "lv2ls does not list $plugin_uri"
clean_env LV2_PATH=/usr/lib/lv2 lv2apply -i "$work/ref/signal.wav" -o "$work/out/lv2.wav" \
  "${lv2_settings[@]}" "$plugin_uri" >/dev/null
same_as_reference "$work/out/lv2.wav" lv2.wav

# VST3: the installed tool finds the installed module by itself (HOME is empty; the module must
# be the one in /usr/lib/vst3, not one a developer put into /usr/local).
[ ! -e /usr/local/lib/vst3/OrtelStereoCompressor.vst3 ] || fail "a bundle in /usr/local/lib/vst3 would be found first"
clean_env /usr/bin/make-test-signal "$work/out/signal.wav" >/dev/null
cmp "$work/out/signal.wav" "$work/ref/signal.wav" || fail "make-test-signal differs from the build tree's"
clean_env /usr/bin/ortel-process -q "${vst3_settings[@]}" "$work/ref/signal.wav" "$work/out/vst3.wav"
same_as_reference "$work/out/vst3.wav" vst3.wav
clean_env /usr/bin/ortel-process --version | grep -q "$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')$" ||
  fail "ortel-process --version is not the package's version"

# Third-party hosts on the installed VST3 bundle and CLAP module.
ORTEL_TEST_INSTALLED_BUNDLE=/usr/lib/vst3/OrtelStereoCompressor.vst3 \
  ORTEL_TEST_INSTALLED_VST3_PRESETS=$presets "$juce_host_test"
clap_scan "$clap_scanner" $clap_module

DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge "$pkg"
expect_all_removed "$work/listed"
echo "installed, used and removed $pkg"
