#!/usr/bin/env bash
# The arm64 artefacts as an arm64 user gets them, run here under qemu's user-mode emulation with
# the arm64 libraries from multiarch: the package installed with apt-get (as arm64's
# ortel-stereo-compressor:arm64, its dependencies resolved from Debian 12's arm64 packages) and
# purged again; the archive's install.sh into a home of its own and --uninstall. The installed
# tools make what the x86-64 build tree makes, bit for bit.
#   arm64.sh deb|archive ARTEFACT WORK QEMU <reference arguments, see common.sh>
set -euo pipefail
kind=$1 artefact=$2 work=$3 qemu=$4
shift 4
. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work/home" "$work/out"
write_references "$@"
arm64() { clean_env "$qemu" -L / "$@"; }

# The installed make-test-signal and ortel-process (which finds the installed VST3 bundle by
# itself, and in it the aarch64-linux module) against the build tree's outputs.
use_tools() {
  local bin=$1 bundle=$2
  expect_file "$bundle/Contents/aarch64-linux/OrtelStereoCompressor.so"
  [ "$(readelf -h "$bundle/Contents/aarch64-linux/OrtelStereoCompressor.so" | sed -n 's/^ *Machine: *//p')" = AArch64 ] ||
    fail "the installed aarch64-linux module is not built for AArch64"
  arm64 "$bin/make-test-signal" "$work/out/signal.wav" >/dev/null
  cmp "$work/out/signal.wav" "$work/ref/signal.wav" || fail "make-test-signal differs from the build tree's"
  arm64 "$bin/ortel-process" -q "${vst3_settings[@]}" "$work/ref/signal.wav" "$work/out/vst3.wav"
  same_as_reference "$work/out/vst3.wav" vst3.wav
}

case $kind in
  deb)
    pkg=ortel-stereo-compressor:arm64
    apt=(apt-get -y -q --no-install-recommends -o DPkg::Lock::Timeout=600)
    if dpkg-query -W -f='${Status}' ortel-stereo-compressor 2>/dev/null | grep -q ' installed$'; then
      fail "ortel-stereo-compressor is installed already; this test installs and removes it"
    fi
    trap 'if dpkg-query -W "$pkg" >/dev/null 2>&1; then "${apt[@]}" purge "$pkg" >/dev/null; fi' EXIT
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$(realpath "$artefact")"
    dpkg -L "$pkg" >"$work/listed"
    expect_file /usr/lib/lv2/OrtelStereoCompressor.lv2/manifest.ttl
    expect_file /usr/lib/clap/OrtelStereoCompressor.clap
    expect_file /usr/share/vst3/presets/Veltrane/OrtelStereoCompressor/Default.vstpreset
    use_tools /usr/bin /usr/lib/vst3/OrtelStereoCompressor.vst3
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge "$pkg"
    expect_all_removed "$work/listed"
    echo "installed, used and removed $pkg"
    ;;
  archive)
    mkdir -p "$work/unpacked"
    tar -xJf "$artefact" -C "$work/unpacked"
    top=$work/unpacked/$(basename "$artefact" .tar.xz)
    home=$work/home
    clean_env "$top/install.sh"
    expect_file "$home/.lv2/OrtelStereoCompressor.lv2/manifest.ttl"
    expect_file "$home/.clap/OrtelStereoCompressor.clap"
    # The bundle serves an x86-64 host on the same machine too.
    expect_file "$home/.vst3/OrtelStereoCompressor.vst3/Contents/x86_64-linux/OrtelStereoCompressor.so"
    use_tools "$home/.local/bin" "$home/.vst3/OrtelStereoCompressor.vst3"
    clean_env "$top/install.sh" --uninstall
    [ -z "$(cd "$home" && find . -mindepth 1 ! -type d)" ] || fail "--uninstall left files in the home"
    echo "installed, used and uninstalled the arm64 archive"
    ;;
  *) fail "no such kind: $kind" ;;
esac
