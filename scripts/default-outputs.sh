#!/usr/bin/env bash
# Writes everything a default Load gives for a set of images into OUT, so that two builds can
# be compared with `diff -r`: for each image alone, and for all of them in one process (the
# flag knowledge carries from one image to the next), the listings, 1.txt, what nesdis-cli
# printed (with and without -q) and its exit status.
# Usage: scripts/default-outputs.sh NESDIS_CLI OUT IMAGE...
set -euo pipefail
Cli=$(realpath "$1"); Out=$2; shift 2
rm -rf "$Out"; mkdir -p "$Out/alone" "$Out/batch"

Run() {  # Run FOLDER ARGS...: runs the tool in FOLDER and keeps its output and status there
  local Folder=$1; shift
  (cd "$Folder" && set +e; "$Cli" "$@" >stdout 2>stderr; echo $? >status
   "$Cli" -q "$@" >stdout-q 2>stderr-q; echo $? >status-q)
}

Names=()
for Image in "$@"; do
  Name=$(basename "$Image")
  mkdir -p "$Out/alone/$Name"
  cp "$Image" "$Out/alone/$Name/$Name"
  Run "$Out/alone/$Name" "$Name"
  cp "$Image" "$Out/batch/$Name"
  Names+=("$Name")
done
Run "$Out/batch" "${Names[@]}"
