#!/bin/sh
# Installs OrtelStereoCompressor from this archive, or removes what an earlier run installed.
#
#   ./install.sh                     for this user: ~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin
#   ./install.sh --system            for everyone: /usr/local/lib/vst3, /usr/local/lib/lv2,
#                                    /usr/local/lib/clap, /usr/local/bin (as root)
#   ./install.sh --uninstall         removes exactly what the per-user install put there
#   ./install.sh --system --uninstall
#   --force                          replaces files in the way that this archive did not install
#
# Every file installed is listed with its checksum in a manifest
# (share/ortel-stereo-compressor/installed-files below ~/.local or /usr/local); --uninstall
# removes the files on that list and the folders it created, nothing else, and keeps a file
# whose content changed since. A failed or interrupted install leaves the earlier one as it was.
set -eu
# Folders made for everyone must be readable by everyone, whatever root's umask.
umask 022

usage() {
  sed -n '2,14s/^# \{0,1\}//p' "$0"
}

system=0
uninstall=0
force=0
for arg in "$@"; do
  case "$arg" in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    --force) force=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

if [ "$uninstall" = 1 ]; then action=uninstall; else action=install; fi
die() {
  echo "install.sh: $action failed: $*" >&2
  exit 1
}

if [ "$system" = 1 ] && [ "$(id -u)" != 0 ]; then
  echo "install.sh: needs root (sudo ./install.sh --system$([ "$uninstall" = 1 ] && echo " --uninstall"))" >&2
  exit 1
fi

# With CDPATH set, cd prints the folder it found, which would become part of the path.
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)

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
tab=$(printf '\t')

work=$(mktemp -d)
# Set to 0 while this run has written something that a failure must take back.
done_writing=1
cleanup() {
  status=$?
  if [ "$done_writing" = 0 ]; then roll_back; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'die interrupted' INT TERM HUP

# Runs a command; on failure stops with its message as the reason.
run() {
  out=$("$@" 2>&1) || die "${out:-$* failed}"
}

checksum() {
  sha256sum <"$1" | cut -d ' ' -f 1
}

# Manifest lines: "<sha256> <path>" for a file, "<path>" for a folder this archive created (and
# for every entry of a manifest written before checksums were kept).
# Prints, one a line, the checksums recorded for $1, "-" for an entry without one, nothing if the
# manifest does not list it.
recorded() {
  [ -f "$manifest" ] || return 0
  P=$1 awk '{
      if (substr($0, 1, 1) == "/") { path = $0; sum = "-" } else { path = substr($0, 66); sum = substr($0, 1, 64) }
      if (path == ENVIRON["P"]) print sum
    }' "$manifest"
}

# The install folder $1 lies in, as the user knows it (~/.vst3, /usr/local/bin, ...).
where_of() {
  case "$1" in
    "$bin_dir"/*) echo "$bin_dir" ;;
    "$man_dir"/*) echo "$man_dir" ;;
    "$state_dir"/*) ;;
    *)
      if [ "$system" = 1 ]; then rest=${1#"$prefix/lib/"}; else rest=${1#"$HOME/."}; fi
      plugin_dir "${rest%%/*}"
      ;;
  esac
}

# Removes what the manifest lines in file $1 list, deepest first: a file only if its content is
# still what was installed, a folder only if empty. Names the files it keeps; writes the install
# folders it removed from to $work/removed-from.
remove_listed() {
  awk '{
      if (substr($0, 1, 1) == "/") { path = $0; sum = "-" } else { path = substr($0, 66); sum = substr($0, 1, 64) }
      if (!(path in sums)) { order[++n] = path; sums[path] = sum } else sums[path] = sums[path] "," sum
    }
    END { for (i = 1; i <= n; i++) print sums[order[i]] " " order[i] }' "$1" |
    LC_ALL=C sort -r -k 2 >"$work/remove"
  : >>"$work/removed-from"
  while IFS=' ' read -r sums path; do
    case "$path" in
      "$root"/*) ;;
      *) echo "install.sh: not removing '$path': outside the install folders" >&2; continue ;;
    esac
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      rmdir -- "$path" 2>/dev/null || true
    elif [ -e "$path" ] || [ -L "$path" ]; then
      if [ "$sums" != - ] && [ -f "$path" ]; then
        sum=$(checksum "$path")
        case ",$sums," in
          *",$sum,"*) ;;
          *) echo "kept (changed since it was installed): $path"; continue ;;
        esac
      fi
      rm -f -- "$path"
      where=$(where_of "$path")
      if [ -n "$where" ] && ! grep -Fqx -- "$where" "$work/removed-from"; then
        echo "$where" >>"$work/removed-from"
      fi
    fi
  done <"$work/remove"
}

if [ "$uninstall" = 1 ]; then
  if [ ! -f "$manifest" ]; then
    echo "install.sh: nothing installed here (no $manifest)" >&2
    exit 1
  fi
  # The manifest goes last, so that an interrupted uninstall can be run again; then the folders
  # that held it.
  cp "$manifest" "$work/listed"
  remove_listed "$work/listed"
  rm -f "$manifest"
  grep '^/' "$work/listed" >"$work/folders" || true
  remove_listed "$work/folders"
  if [ -s "$work/removed-from" ]; then
    echo "OrtelStereoCompressor removed from $(awk 'NR > 1 { printf ", " } { printf "%s", $0 }' "$work/removed-from")"
  else
    echo "OrtelStereoCompressor: no file left to remove"
  fi
  exit 0
fi

# What to install: "F<tab>source<tab>destination" for a file, "D<tab>-<tab>destination" for a
# folder (kept even when empty).
: >"$work/plan"
# Plans the copy of the tree $1 to $2.
copy_tree() {
  [ -d "$1" ] || return 0
  printf 'D\t-\t%s\n' "$2" >>"$work/plan"
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort) >"$work/tree"
  while IFS= read -r rel; do
    rel=${rel#./}
    if [ -d "$1/$rel" ]; then
      printf 'D\t-\t%s\n' "$2/$rel" >>"$work/plan"
    else
      printf 'F\t%s\t%s\n' "$1/$rel" "$2/$rel" >>"$work/plan"
    fi
  done <"$work/tree"
}

# One folder per plug-in format in the archive (plugins/<format>/), each into its own place.
for format_dir in "$here"/plugins/*/; do
  [ -d "$format_dir" ] || continue
  format=$(basename "$format_dir")
  copy_tree "$format_dir" "$(plugin_dir "$format")"
done
copy_tree "$here/bin" "$bin_dir"
# The VST3 factory presets (presets/vst3/<vendor>/<plug-in>/), where VST3 hosts look for them.
if [ "$system" = 1 ]; then presets_dir=$prefix/share/vst3/presets; else presets_dir=$HOME/.vst3/presets; fi
if [ -d "$here/presets/vst3" ]; then copy_tree "$here/presets/vst3" "$presets_dir"; fi
copy_tree "$here/man" "$man_dir"

grep -q '^F' "$work/plan" || die "nothing to install in $here (no plugins/ or bin/ beside install.sh)"

# Nothing is written over a file this archive did not install, or one changed since.
: >"$work/in-the-way"
while IFS="$tab" read -r kind src dest; do
  [ "$kind" = F ] || continue
  if [ -d "$dest" ] && [ ! -L "$dest" ]; then
    echo "  $dest (a folder)" >>"$work/in-the-way"
  elif [ -e "$dest" ] || [ -L "$dest" ]; then
    sums=$(recorded "$dest")
    if [ -z "$sums" ]; then
      [ "$force" = 1 ] || echo "  $dest (not installed by this archive)" >>"$work/in-the-way"
    elif [ "$sums" != - ] && [ -f "$dest" ] && ! printf '%s\n' "$sums" | grep -Fqx -- "$(checksum "$dest")"; then
      [ "$force" = 1 ] || echo "  $dest (changed since it was installed)" >>"$work/in-the-way"
    fi
  fi
done <"$work/plan"
if [ -s "$work/in-the-way" ]; then
  cat "$work/in-the-way" >&2
  die "the files above are in the way; move them elsewhere, or run again with --force to replace them"
fi

# Until the switch-over below, this run writes only new folders and files under temporary names
# beside their destinations (listed here, so that a failure removes them again): the earlier
# install stays whole until the new one is complete.
done_writing=0
switching=0
: >"$work/made-dirs"
: >"$work/seen-dirs"
: >"$work/temporaries"
: >"$work/moves"
: >"$work/manifest"
roll_back() {
  while IFS= read -r tmp; do rm -f -- "$tmp"; done <"$work/temporaries"
  LC_ALL=C sort -r "$work/made-dirs" | while IFS= read -r dir; do rmdir -- "$dir" 2>/dev/null || true; done
  if [ "$switching" = 0 ]; then
    echo "install.sh: nothing installed; an earlier install is as it was" >&2
  else
    echo "install.sh: the install is incomplete; $0 $([ "$system" = 1 ] && echo "--system ")--uninstall removes it" >&2
  fi
}

# Creates a folder and its missing parents. The manifest lists those this run made and those the
# earlier install had made.
make_dir() {
  case "$1" in / | .) return 0 ;; esac
  if grep -Fqx -- "$1" "$work/seen-dirs"; then return 0; fi
  make_dir "$(dirname -- "$1")"
  echo "$1" >>"$work/seen-dirs"
  if [ ! -d "$1" ]; then
    run mkdir -- "$1"
    echo "$1" >>"$work/made-dirs"
    echo "$1" >>"$work/manifest"
  elif [ "$(recorded "$1")" = - ]; then
    echo "$1" >>"$work/manifest"
  fi
}

while IFS="$tab" read -r kind src dest; do
  if [ "$kind" = D ]; then
    make_dir "$dest"
    continue
  fi
  dir=$(dirname -- "$dest")
  make_dir "$dir"
  tmp=$dir/.$(basename -- "$dest").ortel-new
  echo "$tmp" >>"$work/temporaries"
  # A new file of this user's, whoever owns the archive's copy: programs and modules 0755, the
  # rest 0644.
  if [ -x "$src" ]; then mode=755; else mode=644; fi
  run rm -f -- "$tmp"
  run install -m "$mode" -- "$src" "$tmp"
  echo "$(checksum "$tmp") $dest" >>"$work/manifest"
  printf '%s\t%s\n' "$tmp" "$dest" >>"$work/moves"
done <"$work/plan"
make_dir "$state_dir"

# The switch-over. Each file is renamed into place (a host that has the old one loaded keeps its
# copy); while they move, the manifest lists the old install and the new, so that --uninstall
# after a crash still finds everything.
trap '' INT TERM HUP
switching=1
if [ -f "$manifest" ]; then cp "$manifest" "$work/old-manifest"; else : >"$work/old-manifest"; fi
cat "$work/old-manifest" "$work/manifest" | LC_ALL=C sort -u >"$work/both"
run cp -- "$work/both" "$manifest.new"
run mv -f -- "$manifest.new" "$manifest"
while IFS="$tab" read -r tmp dest; do
  run mv -f -- "$tmp" "$dest"
done <"$work/moves"
done_writing=1
LC_ALL=C sort -u "$work/manifest" >"$work/new-manifest"
cp -- "$work/new-manifest" "$manifest.new"
mv -f -- "$manifest.new" "$manifest"

# What the earlier install had and this one does not.
awk '{ path = substr($0, 1, 1) == "/" ? $0 : substr($0, 66); print path }' "$work/manifest" >"$work/new-paths"
awk 'NR == FNR { keep[$0] = 1; next }
     { path = substr($0, 1, 1) == "/" ? $0 : substr($0, 66); if (!(path in keep)) print }' \
  "$work/new-paths" "$work/old-manifest" >"$work/stale"
remove_listed "$work/stale"

echo "OrtelStereoCompressor installed:"
for format_dir in "$here"/plugins/*/; do
  [ -d "$format_dir" ] || continue
  format=$(basename "$format_dir")
  for bundle in "$format_dir"*; do echo "  $(plugin_dir "$format")/$(basename "$bundle")"; done
done
for tool in "$here"/bin/*; do echo "  $bin_dir/$(basename "$tool")"; done
echo "Remove it with: $0 $([ "$system" = 1 ] && echo "--system ")--uninstall"
case ":$PATH:" in
  *":$bin_dir:"*) ;;
  *) echo "Note: $bin_dir is not on your PATH." ;;
esac
