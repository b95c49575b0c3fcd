#!/usr/bin/env bash
# Counts, with callgrind (exact instruction counts, the same on every run), the instructions of
# the whole nesdis-cli process on each image and those of cc65's da65 disassembling the same
# 16 KB bank at $C000, and prints both with their ratio. Build nesdis-cli as Release for figures
# worth comparing (cmake -DCMAKE_BUILD_TYPE=Release).
#
# Usage: bench/callgrind.sh [--cli PATH] [IMAGE.nes ...]
#   Without images: every image that NesdisImages writes (the realistic one first), and
#   nestest.nes from the shared roms folder beside the repository when it is there.
#   Only PRG bank 0 of each image is disassembled by either tool.
# Goals, checked on the default set:
#   a whole Load of nestest.nes in at most 1.5 M instructions;
#   the costliest generated image in at most 600 M;
#   the realistic image and nestest.nes under a quarter of da65's instructions;
#   --project of the 512 KB MMC3-like cartridge (NesdisCartridgeImage) at most what da65 takes
#   for the same PRG (it reads at most 32 KB at a time: one run per 32 KB, added up).
# Exit status: 0 when every goal is met, 1 when one is not, 2 on a usage or setup error.
set -euo pipefail

Root="$(cd "$(dirname "$0")/.." && pwd)"
RatioGoal="0.25"
NestestGoal=1500000
GeneratedGoal=600000000

Fail() {
  echo "callgrind.sh: $*" >&2
  exit 2
}

# The first build folder that holds the named program; sanitizer builds do not run under
# valgrind, so they are passed over. Release folders first.
FindBuilt() {
  local Relative="$1" Candidate
  for Candidate in "$Root"/{build-release,build,build-bench}/"$Relative" "$Root"/build*/"$Relative"; do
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
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) Images+=("$1"); shift ;;
  esac
done

command -v valgrind >/dev/null || Fail "valgrind is not installed"
command -v da65 >/dev/null || Fail "da65 (cc65) is not installed"
[ -n "$Cli" ] || Cli="$(FindBuilt cli/nesdis-cli)" || Fail "no nesdis-cli: build it or use --cli"
[ -x "$Cli" ] || Fail "$Cli is not an executable"

Scratch="$(mktemp -d "${TMPDIR:-/tmp}/nesdis-callgrind-XXXXXX")"
trap 'rm -rf "$Scratch"' EXIT

DefaultSet=0
if [ ${#Images[@]} -eq 0 ]; then
  DefaultSet=1
  ImageWriter="$(FindBuilt bench/NesdisImages)" || Fail "no NesdisImages built; build bench/ first"
  mkdir "$Scratch/generated"
  # NesdisImages lists the images it writes, one name a line, the realistic one first.
  while read -r Name _; do
    Images+=("$Scratch/generated/$Name.nes")
  done < <("$ImageWriter" "$Scratch/generated")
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
Costliest=0
CostliestName=""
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
  Name="$(basename "$Image")"
  printf '%-24s %15s %15s %8s\n' "$Name" "$Ours" "$Theirs" "$Ratio"
  [ "$DefaultSet" -eq 1 ] || continue
  case "$Name" in
    nestest.nes)
      [ "$Ours" -le "$NestestGoal" ] || { echo "nestest.nes: over $NestestGoal instructions"; Status=1; }
      awk -v R="$Ratio" -v T="$RatioGoal" 'BEGIN { exit !(R < T) }' ||
        { echo "nestest.nes: not under $RatioGoal of da65"; Status=1; } ;;
    *)
      if [ "$Ours" -gt "$Costliest" ]; then Costliest="$Ours"; CostliestName="$Name"; fi
      if [ "$Name" = "Realistic.nes" ]; then
        awk -v R="$Ratio" -v T="$RatioGoal" 'BEGIN { exit !(R < T) }' ||
          { echo "Realistic.nes: not under $RatioGoal of da65"; Status=1; }
      fi ;;
  esac
done
# The whole-cartridge road: analysis and project of the largest cartridge against da65 over
# the same 512 KB of PRG.
if [ "$DefaultSet" -eq 1 ]; then
  CartridgeWriter="$(FindBuilt bench/NesdisCartridgeImage)" || Fail "no NesdisCartridgeImage built"
  Work="$Scratch/cartridge"
  mkdir "$Work"
  "$CartridgeWriter" "$Work/cartridge.nes"
  Ours="$(cd "$Work" && CountInstructions "$Cli" --quiet --project project cartridge.nes)"
  Theirs=0
  PrgBytes=$(( $(wc -c <"$Work/cartridge.nes") - 16 ))
  for (( Offset = 0; Offset < PrgBytes; Offset += 32768 )); do
    dd if="$Work/cartridge.nes" of="$Work/part.bin" bs=32768 count=1 iflag=skip_bytes \
      skip=$(( 16 + Offset )) status=none
    Part="$(cd "$Work" && CountInstructions da65 --cpu 6502x --start-addr 0x8000 -o part.s part.bin)"
    Theirs=$(( Theirs + Part ))
  done
  Ratio="$(awk -v A="$Ours" -v B="$Theirs" 'BEGIN { printf "%.3f", A / B }')"
  printf '%-24s %15s %15s %8s\n' "cartridge.nes --project" "$Ours" "$Theirs" "$Ratio"
  [ "$Ours" -le "$Theirs" ] || { echo "cartridge.nes --project: costs more than da65"; Status=1; }
fi
if [ "$DefaultSet" -eq 1 ]; then
  echo "costliest generated image: $CostliestName, $Costliest instructions (goal: at most $GeneratedGoal)"
  [ "$Costliest" -le "$GeneratedGoal" ] || Status=1
  if [ "$Status" -eq 0 ]; then echo "every goal met"; else echo "some goal missed"; fi
fi
exit "$Status"
