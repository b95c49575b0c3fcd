#!/usr/bin/env bash
# Counts, with callgrind (exact instruction counts, the same on every run), the instructions of
# the whole nesdis-cli process on a 16 KB image and those of cc65's da65 disassembling the same
# bank at $C000, and prints both totals and their ratio. Our target: under a quarter of da65's.
#
# Usage: bench/callgrind.sh [--cli PATH] [IMAGE.nes ...]
#   Without images: the generated realistic image (written by NesdisImages), and
#   nestest.nes from the shared roms folder beside the repository when it is there.
#   Only PRG bank 0 of each image is disassembled by either tool.
# Exit status: 0 when every ratio is under 0.25, 1 when one is not, 2 on a usage or setup error.
set -euo pipefail

Root="$(cd "$(dirname "$0")/.." && pwd)"
Target="0.25"

Fail() {
  echo "callgrind.sh: $*" >&2
  exit 2
}

# The first build folder that holds the named program; sanitizer builds do not run under
# valgrind, so they are passed over.
FindBuilt() {
  local Relative="$1" Candidate
  for Candidate in "$Root"/{build,build-bench}/"$Relative" "$Root"/build*/"$Relative"; do
    case "$Candidate" in *san*/*) continue ;; esac
    if [ -x "$Candidate" ]; then
      echo "$Candidate"
      return 0
    fi
  done
  return 1
}

Cli=""
Images=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) [ $# -ge 2 ] || Fail "--cli needs a path"; Cli="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) Images+=("$1"); shift ;;
  esac
done

command -v valgrind >/dev/null || Fail "valgrind is not installed"
command -v da65 >/dev/null || Fail "da65 (cc65) is not installed"
[ -n "$Cli" ] || Cli="$(FindBuilt cli/nesdis-cli)" || Fail "no nesdis-cli: build it or use --cli"
[ -x "$Cli" ] || Fail "$Cli is not an executable"

Scratch="$(mktemp -d "${TMPDIR:-/tmp}/nesdis-callgrind-XXXXXX")"
trap 'rm -rf "$Scratch"' EXIT

if [ ${#Images[@]} -eq 0 ]; then
  ImageWriter="$(FindBuilt bench/NesdisImages)" || Fail "no NesdisImages built; build bench/ first"
  mkdir "$Scratch/generated"
  "$ImageWriter" "$Scratch/generated" >/dev/null
  Images+=("$Scratch/generated/Realistic.nes")
  Shared="$Root/../shared/roms/nestest.nes"
  [ -f "$Shared" ] && Images+=("$(cd "$(dirname "$Shared")" && pwd)/nestest.nes")
fi

# Instructions counted in the whole run of a command, started in the current folder.
CountInstructions() {
  local Log="$Scratch/valgrind.log"
  if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$Log"; then
    cat "$Log" >&2
    Fail "failed under callgrind: $*"
  fi
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$Log"
}

Status=0
printf '%-24s %15s %15s %8s\n' "image" "nesdis-cli" "da65" "ratio"
for Image in "${Images[@]}"; do
  [ -f "$Image" ] || Fail "no image $Image"
  Work="$Scratch/run"
  rm -rf "$Work"
  mkdir "$Work"
  cp "$Image" "$Work/image.nes"
  # Bank 0 follows the 16-byte header.
  tail -c +17 "$Image" | head -c 16384 >"$Work/bank.bin"
  [ "$(wc -c <"$Work/bank.bin")" -eq 16384 ] || Fail "$Image holds no full 16 KB bank"

  Ours="$(cd "$Work" && CountInstructions "$Cli" --quiet image.nes)"
  Theirs="$(cd "$Work" &&
    CountInstructions da65 --cpu 6502x --start-addr 0xC000 -o bank.s bank.bin)"
  Ratio="$(awk -v A="$Ours" -v B="$Theirs" 'BEGIN { printf "%.3f", A / B }')"
  printf '%-24s %15s %15s %8s\n' "$(basename "$Image")" "$Ours" "$Theirs" "$Ratio"
  awk -v R="$Ratio" -v T="$Target" 'BEGIN { exit !(R < T) }' || Status=1
done
if [ "$Status" -eq 0 ]; then
  echo "nesdis-cli stays under $Target of da65's instructions"
else
  echo "nesdis-cli goes over $Target of da65's instructions on some image"
fi
exit "$Status"
