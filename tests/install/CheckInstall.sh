#!/usr/bin/env bash
# Installs a build folder into a scratch prefix and packs it with cpack -G DEB, then checks
# that both hold exactly the programs, their manual pages, the copyright file, the desktop entry
# and the icon, that the installed programs run, and that the package declares what it needs
# and suggests.
# Usage: CheckInstall.sh BUILD_DIR
set -euo pipefail
Build=$(cd "$1" && pwd)
Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT

Expected="bin/nesdis
bin/nesdis-cli
bin/nesdis-fceux-cdl
share/applications/nesdis.desktop
share/doc/nesdis/copyright
share/icons/hicolor/scalable/apps/nesdis.svg
share/man/man1/nesdis-cli.1.gz
share/man/man1/nesdis.1.gz"

Fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$Build" --prefix "$Scratch/prefix" > /dev/null
Installed=$(cd "$Scratch/prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$Installed" = "$Expected" ] || Fail "cmake --install put in:
$Installed"

[ "$("$Scratch/prefix/bin/nesdis-cli" --version)" = "nesdis-cli $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$Build/CMakeCache.txt")" ] ||
  Fail "the installed nesdis-cli does not run"
QT_QPA_PLATFORM=offscreen "$Scratch/prefix/bin/nesdis" --version 2> /dev/null | grep -q '^nesdis ' ||
  Fail "the installed nesdis does not run"
{ "$Scratch/prefix/bin/nesdis-fceux-cdl" 2>&1 || true; } | grep -q 'Usage: nesdis-fceux-cdl' ||
  Fail "the installed nesdis-fceux-cdl does not run"
[ -x "$Scratch/prefix/bin/nesdis-fceux-cdl" ] || Fail "nesdis-fceux-cdl is not executable"
grep -qx 'Exec=nesdis %f' "$Scratch/prefix/share/applications/nesdis.desktop" || Fail "desktop entry: Exec"
grep -qx 'MimeType=application/x-nes-rom;' "$Scratch/prefix/share/applications/nesdis.desktop" ||
  Fail "desktop entry: MimeType"
for Page in nesdis nesdis-cli; do
  gzip -t "$Scratch/prefix/share/man/man1/$Page.1.gz" || Fail "$Page.1.gz is not gzip"
  zcat "$Scratch/prefix/share/man/man1/$Page.1.gz" | grep -qF "$Page \\- " || Fail "$Page.1: NAME"
done
zcat "$Scratch/prefix/share/man/man1/nesdis-cli.1.gz" | grep -q -- 'verify\\-timeout' ||
  Fail "nesdis-cli.1 lacks the options of --help"
head -1 "$Scratch/prefix/share/doc/nesdis/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  Fail "copyright: not in the machine-readable format"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$Scratch/prefix/share/applications/nesdis.desktop" || Fail "desktop entry is not valid"
fi

(cd "$Build" && cpack -G DEB -B "$Scratch/package" > "$Scratch/cpack.log") || {
  cat "$Scratch/cpack.log" >&2
  Fail "cpack -G DEB"
}
Packages=("$Scratch"/package/*.deb)
[ ${#Packages[@]} -eq 1 ] && [ -f "${Packages[0]}" ] || Fail "cpack made no single .deb"
Package=${Packages[0]}
Packed=$(dpkg-deb --fsys-tarfile "$Package" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | sort)
[ "$Packed" = "$Expected" ] || Fail "the package holds:
$Packed"
[ "$(dpkg-deb -f "$Package" Package)" = nesdis ] || Fail "package name"
Depends=$(dpkg-deb -f "$Package" Depends)
for Needed in libc6 libqt6widgets6 libqt6gui6 libqt6core6; do
  grep -q "\b$Needed\b" <<< "$Depends" || Fail "Depends lacks $Needed: $Depends"
done
[ "$(dpkg-deb -f "$Package" Suggests)" = "cc65, fceux" ] || Fail "Suggests: $(dpkg-deb -f "$Package" Suggests)"
echo "installed and packed: $(tr '\n' ' ' <<< "$Expected")"
echo "Depends: $Depends"
