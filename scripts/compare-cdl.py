#!/usr/bin/env python3
"""Compares the code/data log an emulator wrote while running an image with the one the tool
wrote for its project: of the PRG bytes the emulator ran as code, how many the tool shows as
code, and how many bytes the tool shows as code that the emulator only read as data.

Usage: scripts/compare-cdl.py IMAGE.nes EMULATOR.cdl TOOL.cdl
Both logs hold one byte per PRG byte first (bit 0 code, bit 1 data); bytes after the PRG (an
emulator's CHR part) are ignored."""
import sys

def Main(ImagePath, EmulatorPath, ToolPath):
    Header = open(ImagePath, 'rb').read(16)
    PrgSize = Header[4] * 16384
    Emulator = open(EmulatorPath, 'rb').read()[:PrgSize]
    Tool = open(ToolPath, 'rb').read()[:PrgSize]
    if len(Emulator) != PrgSize or len(Tool) != PrgSize:
        sys.exit(f'logs shorter than the PRG ({PrgSize} bytes)')
    Ran = [i for i in range(PrgSize) if Emulator[i] & 1]
    Shown = sum(1 for i in Ran if Tool[i] & 1)
    DataOnly = [i for i in range(PrgSize) if Emulator[i] & 2 and not Emulator[i] & 1]
    WrongCode = sum(1 for i in DataOnly if Tool[i] & 1)
    Percent = 100.0 * Shown / len(Ran) if Ran else 100.0
    print(f'{ImagePath}: {Shown} of {len(Ran)} code bytes that ran shown as code ({Percent:.1f}%); '
          f'{WrongCode} of {len(DataOnly)} bytes read only as data shown as code')

if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    Main(*sys.argv[1:])
