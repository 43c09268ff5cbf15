#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config      # toolchain
  libgtest-dev libgmock-dev libbenchmark-dev        # tests and benchmarks
  libboost-dev                                      # reference-counted sample buffers
  libpng-dev zlib1g-dev                             # editor bitmaps
  libfreetype-dev libfontconfig-dev fonts-dejavu-core  # editor text
  libx11-dev libxext-dev libxtst-dev xvfb           # editor window, and a real X server for its tests
  libsndfile1-dev                                   # audio files for ortel-process
  libcairo2-dev                                     # ortel-process --report pictures
  juce-modules-source-data libjpeg-dev              # a third-party VST3 host for the host tests
  clang libclang-rt-14-dev                          # libFuzzer
  lv2-dev liblilv-dev lilv-utils sordi libsuil-dev jalv  # LV2 headers; lilv test host, lv2_validate, lv2apply
)

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo "$0" "$@"
  fi
  echo "install-deps.sh: installing packages needs root; run it as root or install sudo" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
