#!/usr/bin/env bash
# Runs each image for a while in FCEUX (Debian's fceux, headless under xvfb-run) to get its
# code/data log, and compares it with the one nesdis-cli --project writes: how many bytes the
# console ran as code the project also shows as code, and how many of the project's code bytes
# the log saw only as data. With --keep DIR each image's log is also kept as DIR/<name>.cdl,
# ready for nesdis-cli --project DIR --cdl DIR/<name>.cdl.
# Usage: scripts/fceux-cdl.sh [--cli PATH] [--frames N] [--keep DIR] IMAGE.nes...   (default: 120 frames)
set -euo pipefail

Root="$(cd "$(dirname "$0")/.." && pwd)"
Cli="$Root/build/cli/nesdis-cli"
Frames=120
Keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) Cli="$2"; shift 2 ;;
    --frames) Frames="$2"; shift 2 ;;
    --keep) Keep="$2"; mkdir -p "$Keep"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '2,8p' "$0"; exit 2; }
Fceux="$(command -v fceux || echo /usr/games/fceux)"
[ -x "$Fceux" ] || { echo "fceux is not installed (apt-get install fceux)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }

Scratch="$(mktemp -d "${TMPDIR:-/tmp}/nesdis-fceux-XXXXXX")"
trap 'rm -rf "$Scratch"' EXIT
# FCEUX reads an existing <rom>.cdl when it opens the image and writes it back when it closes.
mkdir -p "$Scratch/home/.fceux"
printf 'SDL.AutoResumeCDL = 1\nSDL.AutoSaveCDL = 1\n' >"$Scratch/home/.fceux/fceux.cfg"
printf 'for i = 1, %d do emu.frameadvance() end\nemu.exit()\n' "$Frames" >"$Scratch/quit.lua"

printf '%-24s %9s %9s %9s %18s\n' image logged ours shown "ours, log data only"
for Image in "$@"; do
  Name="$(basename "$Image" .nes)"
  cp "$Image" "$Scratch/$Name.nes"
  chmod u+w "$Scratch/$Name.nes"
  : >"$Scratch/$Name.cdl"
  HOME="$Scratch/home" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    timeout 300 xvfb-run -a "$Fceux" --loadlua "$Scratch/quit.lua" "$Scratch/$Name.nes" \
    >"$Scratch/$Name.log" 2>&1 || { echo "$Name: fceux failed" >&2; continue; }
  [ -z "$Keep" ] || cp "$Scratch/$Name.cdl" "$Keep/$Name.cdl"
  "$Cli" -q --project "$Scratch/$Name-project" "$Image"
  PrgBytes=$(( $(od -An -j4 -N1 -tu1 "$Image") * 16384 ))
  paste <(od -An -v -tu1 -w1 -N"$PrgBytes" "$Scratch/$Name.cdl") \
        <(od -An -v -tu1 -w1 -N"$PrgBytes" "$Scratch/$Name-project/$Name.cdl") |
    awk -v Name="$Name" '
      { Log = $1 + 0; Ours = $2 + 0
        if (Log % 2) Logged++
        if (Ours % 2) Mine++
        if (Log % 2 && Ours % 2) Shown++
        if (Ours % 2 && Log % 4 == 2) Wrong++ }
      END { printf "%-24s %9d %9d %9d %18d\n", Name, Logged, Mine, Shown, Wrong }'
done
