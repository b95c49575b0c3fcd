#!/usr/bin/env bash
# Edited projects run the same in FCEUX: for each image, its project (nesdis-cli --project) is
# edited as a person would edit it (16 bytes of NOP padding inserted before the first
# instruction of every bank whose build still fits, as many taken from its filler) and
# rebuilt, and then the original image and the edited build are each run in FCEUX (Debian's
# fceux, headless under xvfb-run) for the same frames with the same scripted pad
# (fceux-cdl.sh's: Start every 90 frames, otherwise random, fixed seed), logging every write to
# the PPU's registers ($2000-$2007) and the APU's and I/O registers ($4000-$4017) with its
# frame. One line per image: banks edited, writes logged, and whether the two logs are the same
# (or the frame of the first write that differs).
# Usage: scripts/fceux-writes.sh [--cli PATH] [--frames N] [--padding N] [--keep DIR] IMAGE...
#   (default: 3600 frames, 16 bytes of padding). --padding 256 keeps every instruction at its
#   place in its page, so that a timed loop takes the cycles it took: a difference then is a
#   reference the edit broke, not a branch that now crosses a page.
set -euo pipefail

Here="$(cd "$(dirname "$0")" && pwd)"
Cli="$Here/../build/cli/nesdis-cli"
[ -x "$Cli" ] || Cli="$(command -v nesdis-cli || echo nesdis-cli)"
Frames=3600
Padding=16
Keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) Cli="$2"; shift 2 ;;
    --frames) Frames="$2"; shift 2
      [[ "$Frames" =~ ^[1-9][0-9]*$ ]] || { echo "--frames takes a count of frames" >&2; exit 2; } ;;
    --padding) Padding="$2"; shift 2
      [[ "$Padding" =~ ^[1-9][0-9]*$ ]] || { echo "--padding takes a count of bytes" >&2; exit 2; } ;;
    --keep) Keep="$2"; mkdir -p "$Keep"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '2,15p' "$0"; exit 2; }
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

# Inserts PADDING bytes of NOP before the first instruction (a line whose statement, after any
# label, is a mnemonic) of the Nth segment of a bank's source that has one (a bank with code
# pinned at fixed places has room only in some of its segments), and takes as many from the
# last run of filler (.res of as many or more) after the segment's last instruction, as the
# project tests' edit does; where there is none, ld65's filler at the bank's end must give
# the room. Fails where there is no Nth.
cat >"$Scratch/edit.py" <<'EOF'
import re, sys
path, nth, padding = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = open(path).read().split("\n")
def statement(line):
    return re.sub(r"^[A-Za-z_@][A-Za-z0-9_@]*:", "", line).split(";")[0].strip()
def instruction(line):
    return re.match(r"^[a-z]{3}( |$)", statement(line)) is not None
starts = [at for at, line in enumerate(lines) if line.startswith(".segment")] + [len(lines)]
found = -1
for first, end in zip(starts, starts[1:]):
    body = [at for at in range(first + 1, end) if instruction(lines[at])]
    if not body:
        continue
    found += 1
    if found < nth:
        continue
    last = body[-1]
    runs = [at for at in range(last + 1, end)
            if re.match(r"^\s+\.res (\d+), \$[0-9A-F]{2}\s*$", lines[at])
            and not re.match(r"^[A-Za-z_@]", lines[at])
            and int(re.findall(r"\.res (\d+)", lines[at])[0]) >= padding]
    if runs:
        at = runs[-1]
        count = int(re.findall(r"\.res (\d+)", lines[at])[0]) - padding
        lines[at] = re.sub(r"\.res \d+", ".res %d" % count, lines[at]) if count else ""
    lines.insert(body[0], "                .res %d, $EA                ; inserted by the edit" % padding)
    open(path, "w").write("\n".join(lines))
    sys.exit(0)
sys.exit(1)
EOF

Run() {  # Run IMAGE LOG: the image's register writes in FCEUX
  HOME="$Scratch/home" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 NESDIS_WRITES="$2" \
    timeout 600 xvfb-run -a "$Fceux" --loadlua "$Scratch/writes.lua" "$1" >"$2.out" 2>&1
}

printf '%-40s %10s %8s  %s\n' image edited writes "the edited build's"
Index=0
for Image in "$@"; do
  Name="$(basename "$Image")"; Name="${Name%.*}"
  Index=$((Index + 1))
  Work="$Scratch/$Index-$Name"; rm -rf "$Work"; mkdir -p "$Work"  # two images may share a name
  cp "$Image" "$Work/original.nes"; chmod u+w "$Work/original.nes"
  "$Cli" -q --project "$Work/project" "$Image" >/dev/null 2>&1 || { echo "$Name: no project"; continue; }
  make -s -C "$Work/project" >/dev/null 2>&1 || { echo "$Name: the project does not build"; continue; }
  Built="$(ls "$Work"/project/*.nes | head -1)"
  cmp -s "$Built" "$Image" || { echo "$Name: the project does not rebuild the image"; continue; }
  # Bank by bank, each in the first of its segments where the build still fits with the
  # banks edited before it.
  Edited=0; Banks=0
  for Source in "$Work"/project/prg*.s; do
    Banks=$((Banks + 1))
    cp "$Source" "$Source.before"
    for Nth in $(seq 0 15); do
      if ! python3 "$Scratch/edit.py" "$Source" "$Nth" "$Padding"; then break; fi
      if make -s -C "$Work/project" >/dev/null 2>&1; then
        Edited=$((Edited + 1))
        cp "$Source" "$Source.edited"
        break
      fi
      cp "$Source.before" "$Source"
    done
    cp "$Source.before" "$Source"
    [ ! -f "$Source.edited" ] || cp "$Source.edited" "$Source"
  done
  make -s -C "$Work/project" >/dev/null 2>&1 || { echo "$Name: the edited banks do not build together"; continue; }
  cp "$Built" "$Work/edited.nes"
  Run "$Work/original.nes" "$Work/original.writes" || true
  Run "$Work/edited.nes" "$Work/edited.writes" || true
  Writes=$(cat "$Work/original.writes" 2>/dev/null | wc -l)
  if [ "$Edited" -eq 0 ]; then
    Said="no bank could take the edit"
  elif [ "$Writes" -eq 0 ]; then
    Said="run: no writes logged (fceux: $(tail -1 "$Work/original.writes.out" 2>/dev/null))"
  elif cmp -s "$Work/original.writes" "$Work/edited.writes"; then
    Said="writes: the same"
  else
    Frame=$(diff "$Work/original.writes" "$Work/edited.writes" |
      sed -n 's/^[<>] \([0-9]*\) .*/\1/p' | head -1 || true)
    Said="writes: differ from frame $Frame"
  fi
  printf '%-40s %3d of %-4d %8d  %s\n' "$Name" "$Edited" "$Banks" "$Writes" "$Said"
done
