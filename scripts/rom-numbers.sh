#!/usr/bin/env bash
# Counts the operands into ROM ($8000-$FFFF, not immediates) that the projects of a set of
# images leave as numbers, by reason, as each project's report.txt lists them (nesdis-cli
# --project DIR --report): per image with any, then the total by reason.
# Usage: scripts/rom-numbers.sh [--cli PATH] [--keep DIR] IMAGE.nes...
#   e.g. scripts/rom-numbers.sh /work/cdl/*.nes /work/shared/truth/*.nes
set -euo pipefail
Here="$(cd "$(dirname "$0")" && pwd)"
Cli="$Here/../build/cli/nesdis-cli"
Keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) Cli="$2"; shift 2 ;;
    --keep) Keep="$2"; mkdir -p "$Keep"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '2,6p' "$0"; exit 2; }
Scratch="${Keep:-$(mktemp -d "${TMPDIR:-/tmp}/nesdis-numbers-XXXXXX")}"
[ -n "$Keep" ] || trap 'rm -rf "$Scratch"' EXIT

for Image in "$@"; do
  # Only iNES images, as the FCEUX collection's measure takes them.
  [ "$(head -c 4 "$Image" | od -An -tx1 | tr -d ' ')" = "4e45531a" ] || continue
  Name="$(basename "$Image" .nes)"
  rm -rf "$Scratch/$Name"
  "$Cli" -q --report --project "$Scratch/$Name" "$Image" >/dev/null 2>&1 ||
    { echo "$Name: no project" >&2; continue; }
  # The tally: the heading's count, then "  reason: count" lines up to the first site line.
  awk -v Name="$Name" '
    /^Operands into ROM left as numbers:/ { In = 1; Total = $NF; next }
    In && /^  bank [0-9]+ \$/ { exit }
    In && /^  / { sub(/^  /, ""); n = split($0, Part, ": "); printf "%s\t%s\t%s\n", Name, Part[1], Part[n] }
    In && /^$/ { exit }
    END { if (Total + 0 > 0) printf "%s\t(total)\t%s\n", Name, Total }
  ' "$Scratch/$Name/report.txt"
done | awk -F '\t' '
  $2 == "(total)" { Images++; All += $3; printf "%-48s %6d\n", $1, $3; next }
  { ByReason[$2] += $3 }
  END {
    printf "\n%d images with numbers into ROM, %d numbers in all\n", Images, All
    for (Why in ByReason) printf "  %-32s %6d\n", Why, ByReason[Why]
  }'
