#!/usr/bin/env bash
# Builds the release artefacts from a clean build tree into dist/:
#   ortel-stereo-compressor_<version>-1_amd64.deb     Debian 12 package (debian/)
#   ortel-stereo-compressor_<version>-1_arm64.deb     the same for arm64, cross-built
#   ortel-stereo-compressor_<version>.orig.tar.xz, _<version>-1.debian.tar.xz, _<version>-1.dsc
#                                                     its source package, from which it is built
#   ortel-stereo-compressor_<version>-1_{amd64,arm64}.buildinfo, .changes  the record of those builds
#   OrtelStereoCompressor-<version>-linux-x86_64.tar.xz  archive with install.sh
#   OrtelStereoCompressor-<version>-linux-aarch64.tar.xz the same for 64-bit ARM
#   OrtelStereoCompressor-<version>-win64-setup.exe   Windows installer (nsis)
#   OrtelStereoCompressor-<version>-win64.zip          Windows VST3 bundle and module, CLAP module
#   SHA256SUMS                                        of all but the build record
# In a git checkout it releases the commit, and refuses uncommitted changes; elsewhere (an
# unpacked source package, say) it releases what is there, dated by debian/changelog. The same
# sources give the same bytes: every time stamp is the release's, archive members are sorted
# and owned by root, and no build path is in any binary. The build record holds the build's
# date and machine, so it is not among the checksums.
set -euo pipefail
cd "$(dirname "$0")/.."

die() {
  echo "release.sh: $*" >&2
  exit 1
}

if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  changes=$(git status --porcelain --untracked-files=normal)
  [ -z "$changes" ] || die "uncommitted changes; a release is of a commit: commit or stash them first
$changes"
  in_git=1
else
  in_git=0
fi

./scripts/install-deps.sh

# The one version (CMakeLists.txt), which the package's changelog must carry.
version=$(sed -n 's/^project(OrtelStereoCompressor VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no version found in CMakeLists.txt's project()"
deb_version=$(dpkg-parsechangelog -SVersion)
[ "${deb_version%-*}" = "$version" ] ||
  die "version $version (CMakeLists.txt), but debian/changelog's latest entry is $deb_version: add an entry for $version-1"

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  dated_by=SOURCE_DATE_EPOCH
elif [ "$in_git" = 1 ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) dated_by="the commit"
else
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -STimestamp) dated_by=debian/changelog
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
echo "release.sh: $version, dated @$SOURCE_DATE_EPOCH ($(date -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'), from $dated_by)"

jobs=${JOBS:-$(nproc)}
dist=dist
source=build/release-source
rm -rf "$dist" build/package-windows build/release-stage "$source"
mkdir -p "$dist" "$source"

# The Debian source package, and the package built from it by dpkg-buildpackage in a copy of
# the sources (the commit's files, or outside git all but what builds leave); the archive below
# ships the same build.
pkg=ortel-stereo-compressor
tree=$source/$pkg-$version
mkdir "$tree"
if [ "$in_git" = 1 ]; then
  git ls-files -z
else
  find . \( -path ./.git -o -path ./.pc -o -path ./build -o -path ./.cache -o -path ./dist \
    -o -path ./compile_commands.json -o -path "./debian/$pkg" -o -path ./debian/.debhelper \
    -o -path ./debian/files -o -path './debian/*.substvars' -o -path './debian/*.debhelper.log' \
    -o -path ./debian/debhelper-build-stamp \) -prune -o \( -type f -o -type l \) -print0
fi | tar --null -T - -cf - | tar -C "$tree" -xf -
# However the files were checked out: the source package's members carry the release's time
# and the same modes.
chmod -R u+rwX,go+rX,go-w "$tree"
find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
  --mode=u+rw,go+rX,go-w --exclude="$pkg-$version/debian" -C "$source" -cf - "$pkg-$version" |
  xz -9 -T1 >"$source/${pkg}_$version.orig.tar.xz"
(cd "$tree" && dpkg-buildpackage -us -uc -j"$jobs")
# The arm64 package from the same tree, cross-built (debian/rules takes the package-arm64 preset;
# its clean step leaves the amd64 build the archive below ships).
(cd "$tree" && dpkg-buildpackage -us -uc -b -a arm64 -j"$jobs")
for f in "$source/${pkg}_$version.orig.tar.xz" "$source/${pkg}_$deb_version".{dsc,debian.tar.xz} \
  "$source/${pkg}_${deb_version}"_{amd64,arm64}.{deb,buildinfo,changes}; do
  [ -f "$f" ] || die "dpkg-buildpackage wrote no $f"
  cp "$f" "$dist/"
done
for build in "$tree/build/package" "$tree/build/package-arm64"; do
  built=$(sed -n 's/^#define ORTEL_VERSION_STRING "\(.*\)"$/\1/p' "$build/generated/OrtelVersion.h")
  [ "$built" = "$version" ] || die "$build says it is version '$built', not $version"
done

# Sets every time stamp below $1 to the release's.
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

stage=build/release-stage

# The Linux archives, one per architecture: plugins/<format>/ for every format the build installs,
# the tools, their manual pages, install.sh and the notes. The VST3 bundle holds both
# architectures' modules (a bundle names its module per architecture, so one bundle serves both);
# the LV2 bundle names one binary, and the CLAP module is one file, so those are the archive's own.
linux_stage() {
  local arch=$1 build=$2 strip=$3
  local root=$stage/OrtelStereoCompressor-$version-linux-$arch prefix=$stage/prefix-$arch
  cmake --install "$build" --prefix "$PWD/$prefix" >/dev/null
  mkdir -p "$root/plugins" "$root/man"
  for format_dir in "$prefix"/lib/*/; do
    cp -r "$format_dir" "$root/plugins/"
  done
  cp -r "$prefix/bin" "$root/bin"
  mkdir -p "$root/presets"
  cp -r "$prefix/share/vst3/presets" "$root/presets/vst3"
  cp packaging/man/*.1 "$root/man/"
  cp packaging/linux/install.sh LICENSE CHANGELOG.md "$root/"
  sed "s/@VERSION@/$version/g; s/@ARCH@/$arch/g" packaging/linux/README.txt >"$root/README.txt"
  # Every program and module (ELF files, whatever their names).
  find "$root/plugins" "$root/bin" -type f | while IFS= read -r f; do
    if [ "$(head -c 4 "$f")" = "$(printf '\177ELF')" ]; then "$strip" --strip-unneeded "$f"; fi
  done
}
linux_stage x86_64 "$tree/build/package" strip
linux_stage aarch64 "$tree/build/package-arm64" aarch64-linux-gnu-strip
vst3_contents=plugins/vst3/OrtelStereoCompressor.vst3/Contents
for arch in x86_64 aarch64; do
  other=$([ "$arch" = x86_64 ] && echo aarch64 || echo x86_64)
  cp -r "$stage/OrtelStereoCompressor-$version-linux-$other/$vst3_contents/$other-linux" \
    "$stage/OrtelStereoCompressor-$version-linux-$arch/$vst3_contents/"
done
for arch in x86_64 aarch64; do
  linux=OrtelStereoCompressor-$version-linux-$arch
  chmod -R u+rwX,go+rX,go-w "$stage/$linux"
  stamp "$stage/$linux"
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$stage" -cf - "$linux" | xz -9 -T1 >"$dist/$linux.tar.xz"
done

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

(cd "$dist" && sha256sum -- *.deb *.dsc *.tar.xz *.exe *.zip >SHA256SUMS)
cat "$dist/SHA256SUMS"
