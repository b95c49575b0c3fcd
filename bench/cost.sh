#!/usr/bin/env bash
# Time and peak memory of --project on the crafted cartridges (bench/CraftedImages.h) of
# 512 KB, 2 MB and 8 MB of PRG: one line per image, seconds (wall and CPU) and peak resident
# megabytes, so that their growth with the PRG size shows.
# Usage: bench/cost.sh [NESDIS_CLI]   (BUILD_DIR names another build folder than build/;
# LIMIT_MB caps each run's memory, LIMIT_S its time: a run past either is reported as such)
set -euo pipefail
cd "$(dirname "$0")/.."
BuildDir=${BUILD_DIR:-build}
Cli=${1:-$BuildDir/cli/nesdis-cli}
LimitMb=${LIMIT_MB:-12000}
LimitS=${LIMIT_S:-600}
cmake --build "$BuildDir" --target NesdisCraftedImages nesdis-cli >/dev/null
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
"$BuildDir/bench/NesdisCraftedImages" "$Work" >/dev/null
printf '%-18s %8s %8s %8s\n' image wall-s cpu-s peak-MB
for Name in TableHeavy{512K,2M,8M} CallHeavy{512K,2M,8M} StoreHeavy{512K,2M,8M} CopyHeavy{512K,2M,8M}; do
  Image=$Work/$Name.nes
  Status=0
  ( ulimit -v $((LimitMb * 1024)); exec /usr/bin/time -f '%e %U %S %M' -o "$Work/$Name.time" \
      timeout "$LimitS" "$Cli" -q --project "$Work/$Name" "$Image" ) >/dev/null 2>&1 || Status=$?
  read -r Seconds User System Kb < <(tail -1 "$Work/$Name.time" |
    grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$' || echo "? 0 0 0")
  Note=""
  [ "$Status" -ne 0 ] && Note="  (stopped: exit $Status, limits ${LimitS}s ${LimitMb}MB)"
  Cpu=$(awk -v U="$User" -v S="$System" 'BEGIN { printf "%.2f", U + S }')
  printf '%-18s %8s %8s %8s%s\n' "$Name" "$Seconds" "$Cpu" "$((Kb / 1024))" "$Note"
  rm -rf "${Work:?}/$Name"
done
