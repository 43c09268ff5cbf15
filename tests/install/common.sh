# Shared by the install tests: failing, what must be there or gone, a fresh Wine prefix, and the
# build tree's outputs every installed copy must match (write_references, given the reference
# arguments: ortel-process, make-test-signal, VST3 bundle and LV2 bundle of the build tree).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_file() {
  [ -f "$1" ] || fail "missing: $1"
}

# Every path of the list in file $1 (dpkg -L's) is gone; a listed folder stays only while others'
# files use it.
expect_all_removed() {
  local path
  while IFS= read -r path; do
    if [ -d "$path" ]; then
      [ -n "$(ls -A "$path")" ] || fail "empty folder left behind: $path"
    elif [ -e "$path" ] || [ -L "$path" ]; then
      fail "left behind: $path"
    fi
  done <"$1"
}

# A fresh 64-bit Wine prefix in $work/prefix, without debug output or the prompts to install Mono
# or Gecko; its server is stopped when the script ends.
fresh_wine_prefix() {
  export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wine wineboot --init
  wineserver -w
}

install_tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly install_tests_dir
readonly plugin_uri=https://veltrane.example/lv2/OrtelStereoCompressor
# The same settings for both formats.
readonly vst3_settings=(--set "Threshold ch1=-20" --set "Ratio ch1=8" --set "Link channels=on")
readonly lv2_settings=(-c threshold_ch1 -20 -c ratio_ch1 8 -c link_channels 1)

# Writes $work/ref/{signal,vst3,lv2}.wav from the build tree.
write_references() {
  local process=$1 signal=$2 vst3=$3 lv2=$4
  mkdir -p "$work/ref/lv2path"
  "$signal" "$work/ref/signal.wav" >/dev/null
  "$process" -q --module "$vst3" "${vst3_settings[@]}" "$work/ref/signal.wav" "$work/ref/vst3.wav"
  ln -s "$lv2" "$work/ref/lv2path/"
  LV2_PATH=$work/ref/lv2path lv2apply -i "$work/ref/signal.wav" -o "$work/ref/lv2.wav" \
    "${lv2_settings[@]}" "$plugin_uri" >/dev/null
}

# A program with nothing of the build tree around: a fresh HOME, the system's PATH only.
clean_env() {
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 "$@"
}

# Qtractor's CLAP scanner, a third-party host, lists the installed module with its ports and
# parameters (the 17 and the bypass).
clap_scan() {
  local scanner=$1 module=$2
  (cd "$work" && clean_env cmake -DSCANNER="$scanner" -DMODULE="$module" -DPARAMS=18 \
    -P "$install_tests_dir/../clap/qtractor_scan.cmake") || fail "the CLAP scanner does not list $module"
}

same_as_reference() {
  cmp "$1" "$work/ref/$2" || fail "$1 differs from the build tree's $2"
}
