#!/usr/bin/env bash
# Writes everything the tool gives for a set of images into OUT, so that two builds can be
# compared with `diff -r`: for each image alone, and for all of them in one process (the flag
# knowledge carries from one image to the next), the listings, 1.txt, what nesdis-cli printed
# (with and without -q) and its exit status; and for each image alone its last bank listed
# (--bank last), the ca65 source of that bank (--ca65) and the project of the whole cartridge
# (--project), with what each printed.
# Usage: scripts/default-outputs.sh NESDIS_CLI OUT IMAGE...
set -euo pipefail
Cli=$(realpath "$1"); Out=$2; shift 2
rm -rf "$Out"; mkdir -p "$Out/alone" "$Out/batch"

Run() {  # Run FOLDER ARGS...: runs the tool in FOLDER and keeps its output and status there
  local Folder=$1; shift
  (cd "$Folder" && set +e; "$Cli" "$@" >stdout 2>stderr; echo $? >status
   "$Cli" -q "$@" >stdout-q 2>stderr-q; echo $? >status-q)
}

RunOption() {  # RunOption FOLDER IMAGE TAG ARGS...: one more run of IMAGE in FOLDER/TAG
  local Folder=$1 Image=$2 Tag=$3; shift 3
  mkdir -p "$Folder/$Tag"
  cp "$Image" "$Folder/$Tag/$(basename "$Image")"
  (cd "$Folder/$Tag" && set +e; "$Cli" "$@" "$(basename "$Image")" >stdout 2>stderr; echo $? >status)
}

Names=()
for Image in "$@"; do
  Name=$(basename "$Image")
  mkdir -p "$Out/alone/$Name"
  cp "$Image" "$Out/alone/$Name/$Name"
  Run "$Out/alone/$Name" "$Name"
  RunOption "$Out/alone/$Name" "$Image" bank-last --bank last
  RunOption "$Out/alone/$Name" "$Image" ca65 --ca65
  RunOption "$Out/alone/$Name" "$Image" ca65-last --ca65 --bank last
  RunOption "$Out/alone/$Name" "$Image" project --project proj
  cp "$Image" "$Out/batch/$Name"
  Names+=("$Name")
done
Run "$Out/batch" "${Names[@]}"
