#!/bin/sh
# Installs OrtelStereoCompressor from this archive, or removes what an earlier run installed.
#
#   ./install.sh                     for this user: ~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin
#   ./install.sh --system            for everyone: /usr/local/lib/vst3, /usr/local/lib/lv2,
#                                    /usr/local/lib/clap, /usr/local/bin (as root)
#   ./install.sh --uninstall         removes exactly what the per-user install put there
#   ./install.sh --system --uninstall
#
# Every file installed is listed in a manifest (share/ortel-stereo-compressor/installed-files
# below ~/.local or /usr/local); --uninstall removes the files on that list and the folders it
# created, nothing else.
set -eu

usage() {
  sed -n '2,13s/^# \{0,1\}//p' "$0"
}

system=0
uninstall=0
for arg in "$@"; do
  case "$arg" in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)

if [ "$system" = 1 ]; then
  prefix=/usr/local
  root=$prefix
  plugin_dir() { echo "$prefix/lib/$1"; }
else
  : "${HOME:?install.sh: HOME is not set}"
  prefix=$HOME/.local
  root=$HOME
  plugin_dir() { echo "$HOME/.$1"; }
fi
bin_dir=$prefix/bin
man_dir=$prefix/share/man/man1
state_dir=$prefix/share/ortel-stereo-compressor
manifest=$state_dir/installed-files

# Removes the files and folders listed on stdin, deepest first; a folder only if empty.
remove_listed() {
  sort -r | while IFS= read -r path; do
    case "$path" in
      "$root"/*) ;;
      *) echo "install.sh: not removing '$path': outside the install folders" >&2; continue ;;
    esac
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      rmdir "$path" 2>/dev/null || true
    elif [ -e "$path" ] || [ -L "$path" ]; then
      rm -f "$path"
    fi
  done
}

if [ "$uninstall" = 1 ]; then
  if [ ! -f "$manifest" ]; then
    echo "install.sh: nothing installed here (no $manifest)" >&2
    exit 1
  fi
  listed=$(cat "$manifest")
  rm -f "$manifest"
  echo "$listed" | remove_listed
  echo "OrtelStereoCompressor removed from $prefix"
  exit 0
fi

# A second install replaces the first.
if [ -f "$manifest" ]; then
  listed=$(cat "$manifest")
  rm -f "$manifest"
  echo "$listed" | remove_listed
fi

new_manifest=$(mktemp)
trap 'rm -f "$new_manifest"' EXIT

# Creates a folder and its missing parents, listing those it made.
make_dir() {
  if [ ! -d "$1" ]; then
    make_dir "$(dirname "$1")"
    mkdir "$1"
    echo "$1" >>"$new_manifest"
  fi
}

# Copies the tree $1 to $2, listing every folder and file made.
copy_tree() {
  make_dir "$2"
  (cd "$1" && find . -mindepth 1 | sort) | while IFS= read -r rel; do
    rel=${rel#./}
    if [ -d "$1/$rel" ]; then
      make_dir "$2/$rel"
    else
      cp -p "$1/$rel" "$2/$rel"
      echo "$2/$rel" >>"$new_manifest"
    fi
  done
}

# One folder per plug-in format in the archive (plugins/<format>/), each into its own place.
for format_dir in "$here"/plugins/*/; do
  format=$(basename "$format_dir")
  copy_tree "$format_dir" "$(plugin_dir "$format")"
done
copy_tree "$here/bin" "$bin_dir"
# The VST3 factory presets (presets/vst3/<vendor>/<plug-in>/), where VST3 hosts look for them.
if [ "$system" = 1 ]; then presets_dir=$prefix/share/vst3/presets; else presets_dir=$HOME/.vst3/presets; fi
if [ -d "$here/presets/vst3" ]; then copy_tree "$here/presets/vst3" "$presets_dir"; fi
copy_tree "$here/man" "$man_dir"

make_dir "$state_dir"
sort -u "$new_manifest" >"$manifest"
echo "OrtelStereoCompressor installed:"
for format_dir in "$here"/plugins/*/; do
  format=$(basename "$format_dir")
  for bundle in "$format_dir"*; do echo "  $(plugin_dir "$format")/$(basename "$bundle")"; done
done
for tool in "$here"/bin/*; do echo "  $bin_dir/$(basename "$tool")"; done
echo "Remove it with: $0 $([ "$system" = 1 ] && echo "--system ")--uninstall"
case ":$PATH:" in
  *":$bin_dir:"*) ;;
  *) echo "Note: $bin_dir is not on your PATH." ;;
esac
