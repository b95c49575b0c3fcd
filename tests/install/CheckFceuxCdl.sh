#!/usr/bin/env bash
# Runs scripts/fceux-cdl.sh as a user does: an image named in capitals (GAME.NES), a frame
# count, --keep. Checks that FCEUX's log is kept under the image's name without its
# extension, is one byte per PRG and CHR byte, shows code, and comes out the same on a second
# run (the pad's script has a fixed seed); and that a frame count that is no number is refused.
# Exits 77 (skipped) without FCEUX or xvfb-run.
# Usage: CheckFceuxCdl.sh SCRIPT NESDIS_CLI IMAGE
set -euo pipefail
Script=$1
Cli=$2
Image=$3
command -v xvfb-run > /dev/null && { command -v fceux > /dev/null || [ -x /usr/games/fceux ]; } || exit 77
Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT

Fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cp "$Image" "$Scratch/GAME.NES"
for Run in first second; do
  bash "$Script" --cli "$Cli" --frames 200 --keep "$Scratch/$Run" "$Scratch/GAME.NES" > "$Scratch/$Run.out"
  [ -f "$Scratch/$Run/GAME.cdl" ] || Fail "no GAME.cdl kept: $(ls "$Scratch/$Run")"
  grep -q '^GAME ' "$Scratch/$Run.out" || Fail "no line for GAME: $(cat "$Scratch/$Run.out")"
done
Prg=$(( $(od -An -j4 -N1 -tu1 "$Image") * 16384 ))
Chr=$(( $(od -An -j5 -N1 -tu1 "$Image") * 8192 ))
[ "$(stat -c %s "$Scratch/first/GAME.cdl")" -eq $((Prg + Chr)) ] || Fail "GAME.cdl is not $((Prg + Chr)) bytes"
od -An -v -tu1 -w1 -N"$Prg" "$Scratch/first/GAME.cdl" | awk '$1 % 2 { Code++ } END { exit Code > 0 ? 0 : 1 }' ||
  Fail "FCEUX logged no code"
cmp -s "$Scratch/first/GAME.cdl" "$Scratch/second/GAME.cdl" || Fail "two runs logged differently"
if bash "$Script" --frames many "$Scratch/GAME.NES" > /dev/null 2>&1; then Fail "--frames many was taken"; fi
echo "GAME.NES: $(cat "$Scratch/first.out" | tail -1)"
