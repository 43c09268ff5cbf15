#!/usr/bin/env bash
# Copies the working tree as it is (tracked and new files, not what git ignores) to DEST, a folder
# outside git, with the unpacked third-party sources (build/deps) unless --no-deps.
#   copy_tree.sh SOURCE_DIR DEST [--no-deps]
set -euo pipefail
source_dir=$1 dest=$2 deps=${3:-}

mkdir -p "$dest"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$source_dir" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
  (cd "$source_dir" && xargs -0 cp --parents -t "$dest")
if [ "$deps" != --no-deps ] && [ -d "$source_dir/build/deps" ]; then
  mkdir -p "$dest/build"
  cp -r "$source_dir/build/deps" "$dest/build/deps"
fi
