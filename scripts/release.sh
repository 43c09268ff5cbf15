#!/usr/bin/env bash
# Builds the release artefacts from a clean build tree into dist/:
#   ortel-stereo-compressor_<version>-1_amd64.deb     Debian 12 package (debian/)
#   OrtelStereoCompressor-<version>-linux-x86_64.tar.xz  archive with install.sh
#   OrtelStereoCompressor-<version>-win64-setup.exe   Windows installer (nsis)
#   OrtelStereoCompressor-<version>-win64.zip          Windows VST3 bundle and module, CLAP module
#   SHA256SUMS
# The same commit gives the same bytes: every time stamp is the commit's, archive members are
# sorted and owned by root, and no build path is in any binary.
# Needs the packages scripts/install-deps.sh installs; run that first on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -STimestamp)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022

dist=dist
rm -rf "$dist" build/package build/package-windows build/release-stage
mkdir -p "$dist"

# The Debian package, from the "package" preset's build (debian/rules); the archive below ships
# the same build.
debian/rules clean
debian/rules binary JOBS="$jobs"
version=$(sed -n 's/^#define ORTEL_VERSION_STRING "\(.*\)"$/\1/p' build/package/generated/OrtelVersion.h)

# Sets every time stamp below $1 to the commit's.
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

stage=build/release-stage

# The Linux archive: plugins/<format>/ for every format the build installs, the tools, their
# manual pages, install.sh and the notes.
linux=OrtelStereoCompressor-$version-linux-x86_64
root=$stage/$linux
cmake --install build/package --prefix "$PWD/$stage/prefix" >/dev/null
mkdir -p "$root/plugins" "$root/man"
for format_dir in "$stage"/prefix/lib/*/; do
  cp -r "$format_dir" "$root/plugins/"
done
cp -r "$stage/prefix/bin" "$root/bin"
mkdir -p "$root/presets"
cp -r "$stage/prefix/share/vst3/presets" "$root/presets/vst3"
cp packaging/man/*.1 "$root/man/"
cp packaging/linux/install.sh LICENSE CHANGELOG.md "$root/"
sed "s/@VERSION@/$version/g" packaging/linux/README.txt >"$root/README.txt"
# Every program and module (ELF files, whatever their names).
find "$root/plugins" "$root/bin" -type f | while IFS= read -r f; do
  if [ "$(head -c 4 "$f")" = "$(printf '\177ELF')" ]; then strip --strip-unneeded "$f"; fi
done
chmod -R u+rwX,go+rX,go-w "$root"
stamp "$root"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$stage" -cf - "$linux" | xz -9 -T1 >"$dist/$linux.tar.xz"

# The Windows module, cross-built without its tests.
cmake --preset package-windows >/dev/null
cmake --build --preset package-windows -j "$jobs"

# The Windows zip: the plug-ins as the build installs them (for VST3 the bundle folder and the
# single-file module), stripped, and the notes.
windows=OrtelStereoCompressor-$version-win64
wroot=$stage/$windows
cmake --install build/package-windows --prefix "$PWD/$wroot" >/dev/null
find "$wroot" -type f \( -name '*.vst3' -o -name '*.clap' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
sed "s/@VERSION@/$version/g; s/\$/\r/" packaging/windows/README.txt >"$wroot/README.txt"
# The notices of the code the modules carry inside: libpng (Debian's source, the pinned version
# the build used), zlib, the mingw-w64 runtime with winpthreads, and GCC's libstdc++ and libgcc.
png_source=$(sed -n 's/^ORTEL_LIBPNG_SOURCE:PATH=//p' build/package-windows/CMakeCache.txt)
mkdir -p "$wroot/licences"
for notice in "libpng.txt=$png_source/LICENSE" \
  zlib.txt=/usr/share/doc/libz-mingw-w64-dev/copyright \
  mingw-w64.txt=/usr/share/doc/mingw-w64-x86-64-dev/copyright \
  gcc-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright; do
  sed 's/$/\r/' "${notice#*=}" >"$wroot/licences/${notice%%=*}"
done
chmod -R u+rwX,go+rX,go-w "$wroot"
stamp "$wroot"
(cd "$stage" && find "$windows" | sort | zip -X -q -@ "$OLDPWD/$dist/$windows.zip")

# The installer installs OrtelStereoCompressor.<format> (the VST3 bundle, the CLAP file) and the
# notices, not the single-file VST3 module.
size_kb=$(find "$wroot"/OrtelStereoCompressor.* "$wroot/licences" -type f -printf '%s\n' |
  awk '{s += $1} END {print int((s + 1023) / 1024)}')
makensis -V2 -DVERSION="$version" -DSIZE_KB="$size_kb" -DSTAGE="$PWD/$wroot" \
  -DOUTFILE="$PWD/$dist/$windows-setup.exe" packaging/windows/installer.nsi

(cd "$dist" && sha256sum -- *.deb *.tar.xz *.exe *.zip >SHA256SUMS)
cat "$dist/SHA256SUMS"
