#!/usr/bin/env bash
# Runs an image in FCEUX, headless under Xvfb, for a number of frames and writes the code/data
# log FCEUX keeps of it: IMAGE with the extension .cdl (one byte per PRG byte, then one per CHR
# byte; bit 0 code, bit 1 data). No input is pressed. Installs FCEUX and Xvfb when missing.
# Usage: scripts/fceux-cdl.sh IMAGE.nes [FRAMES]    (default 120 frames: two seconds)
set -euo pipefail
Image=$(realpath "${1:?usage: scripts/fceux-cdl.sh IMAGE.nes [FRAMES]}")
Frames=${2:-120}
for Package in fceux xvfb xauth; do
  dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed" ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$Package" >/dev/null; }
done

Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT
# FCEUX keeps its settings in $HOME/.fceux: a home of its own, set to resume the log found
# beside the image and to save it when the emulator ends.
mkdir -p "$Scratch/home/.fceux"
printf 'SDL.AutoLoadCDL = 1\nSDL.AutoResumeCDL = 1\nSDL.AutoSaveCDL = 1\nSDL.Sound = 0\n' \
  >"$Scratch/home/.fceux/fceux.cfg"
Name=$(basename "$Image"); Stem=${Name%.*}
cp "$Image" "$Scratch/$Name"
: >"$Scratch/$Stem.cdl"
printf 'for i=1,%d do emu.frameadvance() end\nemu.exit()\n' "$Frames" >"$Scratch/run.lua"
(cd "$Scratch" && HOME=$Scratch/home QT_QPA_PLATFORM=xcb timeout 300 \
  xvfb-run -a /usr/games/fceux --sound 0 --loadlua run.lua "$Name" >fceux.log 2>&1) ||
  { cat "$Scratch/fceux.log" >&2; exit 1; }
[ -s "$Scratch/$Stem.cdl" ] || { echo "FCEUX wrote no log for $Image" >&2; exit 1; }
cp "$Scratch/$Stem.cdl" "${Image%.*}.cdl"
echo "${Image%.*}.cdl"
