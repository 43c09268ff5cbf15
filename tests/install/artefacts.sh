#!/usr/bin/env bash
# What scripts/release.sh wrote, without installing it: the file names and checksums, the
# package's fields, and the Linux archive's modules (their exports, their C++ runtime inside,
# stripped). No build path is in any artefact.
#   artefacts.sh DIST VERSION SOURCE_DIR WORK
set -euo pipefail
dist=$1 version=$2 source_dir=$3 work=$4

. "$(dirname "$0")/common.sh"

deb=ortel-stereo-compressor_${version}-1_amd64.deb
deb_arm64=ortel-stereo-compressor_${version}-1_arm64.deb
archive=OrtelStereoCompressor-${version}-linux-x86_64.tar.xz
archive_arm64=OrtelStereoCompressor-${version}-linux-aarch64.tar.xz
setup=OrtelStereoCompressor-${version}-win64-setup.exe
zip=OrtelStereoCompressor-${version}-win64.zip
# The source package, and the record of the package's build (its date and machine: not in
# SHA256SUMS, since no second build has the same).
source_package=("ortel-stereo-compressor_${version}.orig.tar.xz" "ortel-stereo-compressor_${version}-1.debian.tar.xz"
  "ortel-stereo-compressor_${version}-1.dsc")
build_record=()
for arch in amd64 arm64; do
  build_record+=("ortel-stereo-compressor_${version}-1_$arch.buildinfo" "ortel-stereo-compressor_${version}-1_$arch.changes")
done
summed=$(printf '%s\n' "$archive" "$archive_arm64" "$setup" "$zip" "$deb" "$deb_arm64" "${source_package[@]}" | sort)
expected=$(printf '%s\n' "$summed" SHA256SUMS "${build_record[@]}" | sort)
actual=$(ls "$dist" | sort)
[ "$actual" = "$expected" ] || fail "dist/ holds:\n$actual\nexpected:\n$expected"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(awk '{print $2}' "$dist/SHA256SUMS" | sort)" = "$summed" ] || fail "SHA256SUMS does not list every artefact"

for arch in amd64 arm64; do
  package=ortel-stereo-compressor_${version}-1_$arch.deb
  field() { dpkg-deb -f "$dist/$package" "$1"; }
  [ "$(field Package)" = ortel-stereo-compressor ] || fail "$package: Package: $(field Package)"
  [ "$(field Version)" = "$version-1" ] || fail "$package: Version: $(field Version)"
  [ "$(field Architecture)" = $arch ] || fail "$package: Architecture: $(field Architecture)"
  [ "$(field Section)" = sound ] || fail "$package: Section: $(field Section)"
  field Depends | grep -q 'libc6 (>= ' || fail "$package: Depends not computed from the binaries: $(field Depends)"
  [ "$(field Provides)" = lv2-plugin ] || fail "$package: Provides: $(field Provides), not lv2-plugin"
done

rm -rf "$work"
mkdir -p "$work/deb" "$work/deb-arm64" "$work/archive" "$work/zip"
dpkg-deb -x "$dist/$deb" "$work/deb"
dpkg-deb -x "$dist/$deb_arm64" "$work/deb-arm64"
tar -xJf "$dist/$archive" -C "$work/archive"
tar -xJf "$dist/$archive_arm64" -C "$work/archive"
unzip -q "$dist/$zip" -d "$work/zip"
# The two packages hold the same files but for the VST3 module's architecture folder.
(cd "$work/deb" && find . | sed 's|/x86_64-linux|/ARCH|' | sort) >"$work/amd64-files"
(cd "$work/deb-arm64" && find . | sed 's|/aarch64-linux|/ARCH|' | sort) >"$work/arm64-files"
diff "$work/amd64-files" "$work/arm64-files" || fail "the amd64 and arm64 packages hold other files"

top=$work/archive/OrtelStereoCompressor-$version-linux-x86_64
top_arm64=$work/archive/OrtelStereoCompressor-$version-linux-aarch64
# Each module of the archives exports its format's entry points and nothing else, and carries
# its C++ runtime: hosts built with another one load it.
exports_of() {
  case "$1" in
    */plugins/vst3/*/Contents/*-linux/*.so) echo ExitDll GetPluginFactory InitDll ModuleEntry ModuleExit ;;
    */plugins/lv2/*_ui.so) echo lv2ui_descriptor ;;
    */plugins/lv2/*.so) echo lv2_descriptor ;;
    */plugins/clap/*.clap) echo clap_entry ;;
    *) fail "no known entry points for $1" ;;
  esac
}
# What an ELF file is built for, as readelf names it.
machine_of() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
modules=$(find "$top/plugins" "$top_arm64/plugins" -type f \( -name '*.so' -o -name '*.clap' \) | sort)
[ "$(echo "$modules" | wc -l)" -ge 10 ] || fail "modules in the archives: $modules"
for module in $modules; do
  case "$(machine_of "$module")" in
    "Advanced Micro Devices X86-64") nm=nm ;;
    AArch64) nm=aarch64-linux-gnu-nm ;;
    *) fail "$module is built for $(machine_of "$module")" ;;
  esac
  names=$("$nm" -D --defined-only "$module" | awk '{print $3}' | sort | xargs)
  [ "$names" = "$(exports_of "$module")" ] || fail "$module exports: $names"
  if readelf -d "$module" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s)'; then
    fail "$module needs the system's C++ runtime"
  fi
done
# The LV2 DSP module loads in a host without a GUI stack: only the UI module draws.
for module in "$top"/plugins/lv2/*/*.so "$top_arm64"/plugins/lv2/*/*.so $(find "$work/deb/usr/lib/lv2" "$work/deb-arm64/usr/lib/lv2" -name '*.so'); do
  case "$module" in *_ui.so) continue ;; esac
  if readelf -d "$module" | grep -E 'NEEDED.*(libpng|libfreetype|libfontconfig|libX|libxcb)'; then
    fail "the LV2 DSP module $module links GUI libraries"
  fi
done
# The source package unpacks.
dpkg-source -x "$dist/${source_package[2]}" "$work/source" >/dev/null || fail "the source package does not unpack"
[ -x "$work/source/debian/rules" ] || fail "the unpacked source package has no debian/rules"
# Stripped: no symbol table, no debug information.
for binary in $modules "$top"/bin/* "$top_arm64"/bin/* \
  $(find "$work/deb" "$work/deb-arm64" -type f \( -name '*.so' -o -name '*.clap' \)) "$work"/deb/usr/bin/* "$work"/deb-arm64/usr/bin/*; do
  if readelf -S "$binary" | grep -Eq '\.symtab|\.debug_'; then fail "not stripped: $binary"; fi
done
# Each archive's and package's own binaries are for its architecture; both archives' VST3 bundles
# hold both architectures' modules, the x86-64 ones the same in each.
for pair in "$top=Advanced Micro Devices X86-64" "$top_arm64=AArch64" \
  "$work/deb=Advanced Micro Devices X86-64" "$work/deb-arm64=AArch64"; do
  dir=${pair%%=*} machine=${pair#*=}
  for binary in $(find "$dir" -type f \( -name '*.so' -o -name '*.clap' -o -path '*/bin/*' \) ! -path '*/Contents/*'); do
    [ "$(machine_of "$binary")" = "$machine" ] || fail "$binary is built for $(machine_of "$binary"), not $machine"
  done
done
for archive_top in "$top" "$top_arm64"; do
  for arch in x86_64 aarch64; do
    bundle_module=$archive_top/plugins/vst3/OrtelStereoCompressor.vst3/Contents/$arch-linux/OrtelStereoCompressor.so
    [ -f "$bundle_module" ] || fail "no $arch module in $bundle_module"
    cmp "$bundle_module" "$top/plugins/vst3/OrtelStereoCompressor.vst3/Contents/$arch-linux/OrtelStereoCompressor.so" ||
      fail "the archives' $arch VST3 modules differ"
  done
done
[ "$(machine_of "$top_arm64/plugins/vst3/OrtelStereoCompressor.vst3/Contents/aarch64-linux/OrtelStereoCompressor.so")" = AArch64 ] ||
  fail "the aarch64-linux VST3 module is not built for AArch64"

# The Windows zip: the VST3 bundle folder and single-file module, the CLAP module and the notes.
wtop=$work/zip/OrtelStereoCompressor-$version-win64
for f in "OrtelStereoCompressor x64.vst3" OrtelStereoCompressor.clap README.txt \
  OrtelStereoCompressor.vst3/Contents/x86_64-win/OrtelStereoCompressor.vst3 \
  OrtelStereoCompressor.vst3/Contents/Resources/moduleinfo.json \
  "VST3 Presets/Veltrane/OrtelStereoCompressor/Default.vstpreset"; do
  [ -f "$wtop/$f" ] || fail "the zip has no $f"
done
# The VST3 factory presets: the same files in the package and the archive.
[ -f "$top/presets/vst3/Veltrane/OrtelStereoCompressor/Default.vstpreset" ] || fail "the archive has no VST3 presets"
diff -r "$work/deb/usr/share/vst3/presets" "$top/presets/vst3" || fail "the package's and the archive's VST3 presets differ"
cmp "$wtop/OrtelStereoCompressor x64.vst3" "$wtop/OrtelStereoCompressor.vst3/Contents/x86_64-win/OrtelStereoCompressor.vst3" ||
  fail "the zip's single-file module and the bundle's differ"
# The licence notices of what the Windows modules carry inside, each with a line of its own
# licence; the Debian package's copyright names the C++ runtime its modules carry.
while read -r notice line; do
  grep -qF "$line" "$wtop/licences/$notice" || fail "the zip's licences/$notice does not say \"$line\""
done <<'NOTICES'
libpng.txt PNG Reference Library License
zlib.txt Jean-loup Gailly and Mark Adler
mingw-w64.txt mingw-w64-libraries/winpthreads
gcc-runtime.txt GCC RUNTIME LIBRARY EXCEPTION
NOTICES
for line in 'libstdc++' 'GCC Runtime Library Exception'; do
  grep -qF "$line" "$work/deb/usr/share/doc/ortel-stereo-compressor/copyright" ||
    fail "the package's copyright does not name the C++ runtime its modules carry: no \"$line\""
done

# No path of the machine that built them in any file.
# (The release's own sources may be a copy: test.sh releases one.)
release_dir=$(cd "$dist/.." && pwd)
for path in "$source_dir" "$release_dir"; do
  if grep -rlaF "$path" "$work" "$dist/$setup"; then fail "build paths in the files above"; fi
done
echo "dist/ holds the release of $version"
