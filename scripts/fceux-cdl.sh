#!/usr/bin/env bash
# Runs each image for a while in FCEUX (Debian's fceux, headless under xvfb-run) to get its
# code/data log, and compares it with the one nesdis-cli --project writes: how many bytes the
# console ran as code the project also shows as code, and how many of the project's code bytes
# the log saw only as data. With --keep DIR each image's log is also kept as DIR/<name>.cdl,
# ready for nesdis-cli --project DIR --cdl DIR/<name>.cdl. The pad is played by a script, the
# same on every run (a fixed seed): Start held for 4 frames every 90, otherwise a random
# direction with A and B now and then, chosen anew every 6 frames, so that a game gets past
# its title screen. Installed with the package as nesdis-fceux-cdl.
# Usage: nesdis-fceux-cdl [--cli PATH] [--frames N] [--keep DIR] IMAGE.nes...   (default: 600 frames)
set -euo pipefail

# From a source tree the tool just built; installed, the one beside this script or on the PATH.
Here="$(cd "$(dirname "$0")" && pwd)"
Cli="$Here/../build/cli/nesdis-cli"
[ -x "$Cli" ] || Cli="$Here/nesdis-cli"
[ -x "$Cli" ] || Cli="$(command -v nesdis-cli || echo nesdis-cli)"
Frames=600
Keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) Cli="$2"; shift 2 ;;
    --frames) Frames="$2"; shift 2
      [[ "$Frames" =~ ^[1-9][0-9]*$ ]] || { echo "--frames takes a count of frames" >&2; exit 2; } ;;
    --keep) Keep="$2"; mkdir -p "$Keep"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '2,11p' "$0"; exit 2; }
Fceux="$(command -v fceux || echo /usr/games/fceux)"
[ -x "$Fceux" ] || { echo "fceux is not installed (apt-get install fceux)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }

Scratch="$(mktemp -d "${TMPDIR:-/tmp}/nesdis-fceux-XXXXXX")"
trap 'rm -rf "$Scratch"' EXIT
# FCEUX reads an existing <rom>.cdl when it opens the image and writes it back when it closes.
mkdir -p "$Scratch/home/.fceux"
printf 'SDL.AutoResumeCDL = 1\nSDL.AutoSaveCDL = 1\n' >"$Scratch/home/.fceux/fceux.cfg"
cat >"$Scratch/play.lua" <<EOF
emu.speedmode("maximum")
math.randomseed(20240601)
local pad = {}
for i = 0, $Frames - 1 do
  if i % 90 < 4 then
    pad = {start = true}
  elseif i % 6 == 0 then
    pad = {}
    local d = math.random(0, 8)
    if d == 1 or d == 2 or d == 8 then pad.up = true end
    if d >= 4 and d <= 6 then pad.down = true end
    if d >= 2 and d <= 4 then pad.right = true end
    if d >= 6 and d <= 8 then pad.left = true end
    if math.random() < 0.4 then pad.A = true end
    if math.random() < 0.3 then pad.B = true end
  elseif i % 90 == 4 then
    pad = {}
  end
  joypad.set(1, pad)
  emu.frameadvance()
end
emu.exit()
EOF

printf '%-24s %9s %9s %9s %18s\n' image logged ours shown "ours, log data only"
for Image in "$@"; do
  Name="$(basename "$Image")"
  shopt -s nocasematch
  [[ "$Name" == *.nes ]] && Name="${Name%.*}"
  shopt -u nocasematch
  cp "$Image" "$Scratch/$Name.nes"
  chmod u+w "$Scratch/$Name.nes"
  : >"$Scratch/$Name.cdl"
  HOME="$Scratch/home" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    timeout 300 xvfb-run -a "$Fceux" --loadlua "$Scratch/play.lua" "$Scratch/$Name.nes" \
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
