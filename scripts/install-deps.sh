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
  lv2-dev liblilv-dev lilv-utils sordi              # LV2 headers; lilv test host, lv2_validate, lv2apply
  qtractor                                          # qtractor_plugin_scan, a third-party CLAP scanner for the tests
  jalv jackd2                                       # jalv applying the LV2 presets, on a JACK dummy server
  # The Windows module: mingw-w64 cross compilers (posix threads), zlib for mingw, Wine to run
  # the cross-built tests, dpkg-dev to unpack Debian's libpng source for the cross build.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev wine wine64 dpkg-dev
  valgrind                                          # instruction counts of the benchmarks
  graphviz                                          # docs/graph.svg, drawn and checked from the graph
  debhelper lintian nsis zip unzip xz-utils         # release packages (scripts/release.sh) and their checks
  # The arm64 build: Debian's aarch64 cross compiler, and qemu's user-mode emulation to run
  # what it builds (with the arm64 loader and libraries below, no binfmt needed).
  crossbuild-essential-arm64 qemu-user-static
)

# The arm64 build's libraries, installed beside the build machine's through multiarch (dpkg
# --add-architecture arm64, done below): the same ones as above, for the target (Boost and the
# C++ headers are shared, the cross compiler brings its own C library).
arm64_packages=(
  libpng-dev:arm64 zlib1g-dev:arm64
  libfreetype-dev:arm64 libfontconfig-dev:arm64 libx11-dev:arm64 libxext-dev:arm64
  libxtst-dev:arm64 libsndfile1-dev:arm64 libcairo2-dev:arm64 lv2-dev:arm64 liblilv-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
)

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo "$0" "$@"
  fi
  echo "install-deps.sh: installing packages needs root; run it as root or install sudo" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# Another apt or dpkg may hold the package locks (unattended-upgrades on a freshly booted machine
# is the common case). apt-get waits for dpkg's own lock when told to, and says so; the package
# lists' lock it does not wait for, so a run refused for a lock is tried again until the same
# deadline, saying so.
lock_timeout=600
apt_get() {
  local deadline=$((SECONDS + lock_timeout)) err status
  err=$(mktemp)
  while :; do
    status=0
    # Its messages are shown as they come (apt says when it waits) and kept to be looked at.
    { apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@" 2>&1 1>&3 | tee "$err" >&2; } 3>&1 ||
      status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$err" ||
      [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$err"
      return "$status"
    fi
    echo "install-deps.sh: another apt or dpkg holds a lock; waiting for it (up to $((lock_timeout / 60)) minutes in all)" >&2
    sleep 3
  done
}

# The Windows build compiles libpng from Debian's own source package, so apt needs the source
# indexes of the archive it already uses (signed like the binary ones).
src_list=/etc/apt/sources.list.d/ortel-deb-src
if [ ! -e "$src_list.sources" ] && [ ! -e "$src_list.list" ]; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f"
    echo
  done >"$tmp"
  [ -s "$tmp" ] && install -m 644 "$tmp" "$src_list.sources"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
  done >"$tmp"
  [ -s "$tmp" ] && install -m 644 "$tmp" "$src_list.list"
  rm -f "$tmp"
fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "install-deps.sh: adding the arm64 architecture to dpkg (multiarch) for the arm64 build"
  dpkg --add-architecture arm64
fi

apt_get update
apt_get install -y --no-install-recommends "${packages[@]}" "${arm64_packages[@]}"

# libpng as Debian 12 ships it (bookworm's 1.6.39 with Debian's patches), pinned to the newest
# security update: the Windows modules carry it inside, and tests/install fails when apt offers a
# newer one. apt checks the downloaded files against the signed Sources index.
png_version=1.6.39-2+deb12u6
repo=$(cd "$(dirname "$0")/.." && pwd)
deps="$repo/build/deps"
if [ "$(cat "$deps/libpng1.6.version" 2>/dev/null)" != "$png_version" ]; then
  rm -rf "$deps/libpng1.6-1.6.39" "$deps"/libpng1.6_*
  mkdir -p "$deps"
  (cd "$deps" && apt_get source --download-only "libpng1.6=$png_version" &&
    dpkg-source -x "libpng1.6_${png_version}.dsc" libpng1.6-1.6.39)
  echo "$png_version" >"$deps/libpng1.6.version"
  # Whoever runs the build owns the tree.
  if [ -n "${SUDO_UID:-}" ]; then chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$deps"; fi
fi
