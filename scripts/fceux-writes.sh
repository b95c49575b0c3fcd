#!/usr/bin/env bash
# Edited projects run the same in FCEUX: for each image, its project (nesdis-cli --project) is
# edited as a person would edit it (16 bytes of NOP padding inserted before the first
# instruction of every bank whose build still fits; ld65 takes them from the bank's trailing
# filler) and rebuilt, and then the original image and the edited build are each run in FCEUX
# (Debian's fceux, headless under xvfb-run) for the same frames with the same scripted pad
# (fceux-cdl.sh's: Start every 90 frames, otherwise random, fixed seed), logging every write to
# the PPU's registers ($2000-$2007) and the APU's and I/O registers ($4000-$4017) with its
# frame. One line per image: banks edited, writes logged, and whether the two logs are the same
# (or the frame of the first write that differs).
# Usage: scripts/fceux-writes.sh [--cli PATH] [--frames N] [--keep DIR] IMAGE.nes...
#   (default: 3600 frames)
set -euo pipefail

Here="$(cd "$(dirname "$0")" && pwd)"
Cli="$Here/../build/cli/nesdis-cli"
[ -x "$Cli" ] || Cli="$(command -v nesdis-cli || echo nesdis-cli)"
Frames=3600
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
[ $# -gt 0 ] || { sed -n '2,12p' "$0"; exit 2; }
Fceux="$(command -v fceux || echo /usr/games/fceux)"
[ -x "$Fceux" ] || { echo "fceux is not installed (apt-get install fceux)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }

Scratch="${Keep:-$(mktemp -d "${TMPDIR:-/tmp}/nesdis-writes-XXXXXX")}"
Scratch="$(cd "$Scratch" && pwd)"
[ -n "$Keep" ] || trap 'rm -rf "$Scratch"' EXIT
mkdir -p "$Scratch/home/.fceux"
: >"$Scratch/home/.fceux/fceux.cfg"

# The pad as fceux-cdl.sh plays it; every write to the registers, with its frame, to the file
# named by NESDIS_WRITES.
cat >"$Scratch/writes.lua" <<EOF
emu.speedmode("maximum")
math.randomseed(20240601)
local out = io.open(os.getenv("NESDIS_WRITES"), "w")
local frame = 0
local function logged(address, size, value)
  out:write(string.format("%d %04X %02X\n", frame, address, value or 0))
end
memory.registerwrite(0x2000, 8, logged)
memory.registerwrite(0x4000, 0x18, logged)
local pad = {}
for i = 0, $Frames - 1 do
  frame = i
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
out:close()
emu.exit()
EOF

# Inserts 16 bytes of NOP before the first instruction of one bank's source (a line whose
# statement, after any label, is a mnemonic); fails where there is none.
cat >"$Scratch/edit.py" <<'EOF'
import re, sys
path = sys.argv[1]
lines = open(path).read().split("\n")
for at, line in enumerate(lines):
    statement = re.sub(r"^[A-Za-z_@][A-Za-z0-9_@]*:", "", line).split(";")[0].strip()
    if re.match(r"^[a-z]{3}( |$)", statement):
        lines.insert(at, "                .res 16, $EA                ; inserted by the edit")
        open(path, "w").write("\n".join(lines))
        sys.exit(0)
sys.exit(1)
EOF

Run() {  # Run IMAGE LOG: the image's register writes in FCEUX
  HOME="$Scratch/home" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 NESDIS_WRITES="$2" \
    timeout 600 xvfb-run -a "$Fceux" --loadlua "$Scratch/writes.lua" "$1" >"$2.out" 2>&1
}

printf '%-40s %10s %8s  %s\n' image edited writes "the edited build's"
for Image in "$@"; do
  Name="$(basename "$Image")"; Name="${Name%.*}"
  Work="$Scratch/$Name"; rm -rf "$Work"; mkdir -p "$Work"
  cp "$Image" "$Work/original.nes"; chmod u+w "$Work/original.nes"
  "$Cli" -q --project "$Work/project" "$Image" >/dev/null 2>&1 || { echo "$Name: no project"; continue; }
  make -s -C "$Work/project" >/dev/null 2>&1 || { echo "$Name: the project does not build"; continue; }
  Built="$(ls "$Work"/project/*.nes | head -1)"
  cmp -s "$Built" "$Image" || { echo "$Name: the project does not rebuild the image"; continue; }
  # Each bank edited alone first: those whose build still fits are edited together.
  Edited=0; Banks=0
  for Source in "$Work"/project/prg*.s; do
    Banks=$((Banks + 1))
    cp "$Source" "$Source.before"
    if python3 "$Scratch/edit.py" "$Source" && make -s -C "$Work/project" >/dev/null 2>&1; then
      Edited=$((Edited + 1))
    else
      cp "$Source.before" "$Source"
    fi
  done
  make -s -C "$Work/project" >/dev/null 2>&1 || { echo "$Name: the edited banks do not build together"; continue; }
  cp "$Built" "$Work/edited.nes"
  Run "$Work/original.nes" "$Work/original.writes" || true
  Run "$Work/edited.nes" "$Work/edited.writes" || true
  Writes=$(cat "$Work/original.writes" 2>/dev/null | wc -l)
  if [ "$Writes" -eq 0 ]; then
    Said="run: no writes logged (fceux: $(tail -1 "$Work/original.writes.out" 2>/dev/null))"
  elif cmp -s "$Work/original.writes" "$Work/edited.writes"; then
    Said="writes: the same"
  else
    Frame=$(diff "$Work/original.writes" "$Work/edited.writes" | sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -1)
    Said="writes: differ from frame $Frame"
  fi
  printf '%-40s %3d of %-4d %8d  %s\n' "$Name" "$Edited" "$Banks" "$Writes" "$Said"
done
