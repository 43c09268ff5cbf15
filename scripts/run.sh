#!/usr/bin/env bash
# The main job: installs what the build needs, builds the release VST3 and LV2 bundles and the
# CLAP module, installs them where Linux hosts look for them (~/.vst3, ~/.lv2, ~/.clap), and runs
# the VST3 module on a short generated test signal.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset release
cmake --build --preset release -j "$(nproc)"

bundle=OrtelStereoCompressor.vst3
mkdir -p "$HOME/.vst3"
rm -rf "${HOME:?}/.vst3/$bundle"
cp -r "build/release/$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/$bundle"

lv2bundle=OrtelStereoCompressor.lv2
mkdir -p "$HOME/.lv2"
rm -rf "${HOME:?}/.lv2/$lv2bundle"
cp -r "build/release/$lv2bundle" "$HOME/.lv2/"
echo "installed $HOME/.lv2/$lv2bundle"

clapmodule=OrtelStereoCompressor.clap
mkdir -p "$HOME/.clap"
# A new file, not the old one rewritten: a running host may have the old one mapped.
rm -f "${HOME:?}/.clap/$clapmodule"
cp "build/release/$clapmodule" "$HOME/.clap/"
echo "installed $HOME/.clap/$clapmodule"

presets=$HOME/.vst3/presets/Veltrane/OrtelStereoCompressor
rm -rf "$presets"
mkdir -p "$presets"
cp build/release/vst3-presets/*.vstpreset "$presets/"
echo "installed the VST3 factory presets into $presets"

work=build/release/demo
mkdir -p "$work"
rm -f "$work/compressed.wav" "$work/report.png"
build/release/tools/make-test-signal/make-test-signal "$work/signal.wav"
build/release/tools/ortel-process/ortel-process --module "$HOME/.vst3/$bundle" \
  --set "Threshold ch1=-20" --set "Ratio ch1=8" --set "Attack ch1=5" --set "Release ch1=80" \
  --set "Link channels=on" --set "Makeup Gain ch1=6" --report "$work/report.png" \
  "$work/signal.wav" "$work/compressed.wav"
