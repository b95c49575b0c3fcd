#!/usr/bin/env python3
"""How many of a project's text rows stand over bytes whose source is a string.

Usage: scripts/text-rows.py PROJECT SRCMAP SOURCES

PROJECT  a folder written by `nesdis-cli --project PROJECT --addresses IMAGE` (the address
         comments say where each row's bytes are)
SRCMAP   the image's srcmap (one span per source line: PRG offset, size, class, CPU address,
         segment, file:line, first token)
SOURCES  the folder the srcmap's file names start from: the program's sources at the commit it
         was built from, with the files its build generates (obj/...) made again

For the seven truth images: the repositories and commits are in the truth's summary.tsv (for
240pee-unrom the folder is nes/ of its repository). The generated sources come from the programs'
own tools: croom's obj/nes/*.shuffle.s from `tools/shuffle.py -r --pln --print-lengths
src/X.s -o obj/nes/X.shuffle.s`, thwaite's dtescripts.s and 240pee-unrom's helppages.hlp.s from
their paginate scripts (with tools/dte built from dte.c), ntscPeriods.s from `mktables.py period`.
The fonts made from pictures (allpads' fizzterhalves.s, 240pee-unrom's vwf7.s) need Pillow; where
they are missing their rows count as not known.

A text row is a `.byte "..."` row. It is true when most of its bytes come from source lines that
hold a string literal (not .incbin's file name), and ragged as well where some do not (a length
or a screen address before the string, read as a character); false otherwise. A row over bytes
of a source file that is not there is counted as not known.
The string bytes are the data bytes from lines with a string literal; text-covered says how many
of them the project writes inside text rows.

Prints one line: rows, true, ragged, false, unknown, string bytes, text-covered.
"""
import csv
import os
import re
import sys

BankHead = re.compile(r'^; PRG bank (\d+) of (\d+), at \$([0-9A-F]{4})-\$([0-9A-F]{4})')
AddressNote = re.compile(r';\s*\$([0-9A-F]{4}):((?: [0-9A-F]{2})*)(?: \((\d+) bytes\))?')


def Code(Line):
    """The line without its comment: a ';' outside a string literal."""
    Quoted = False
    for At, Char in enumerate(Line):
        if Char == '"':
            Quoted = not Quoted
        elif Char == ';' and not Quoted:
            return Line[:At]
    return Line


def ByteItems(Operand):
    """The size of a .byte row's operand: strings by their characters, other items one each."""
    Size, Quoted, Item = 0, False, False
    for Char in Operand:
        if Quoted:
            if Char == '"':
                Quoted = False
            else:
                Size += 1
        elif Char == '"':
            Quoted = True
        elif Char == ',':
            Size += 1 if Item else 0
            Item = False
        elif not Char.isspace():
            Item = True
    return Size + (1 if Item else 0)


def TextRows(Project):
    """(PRG offset, length) of every row holding a string, across the project's bank files."""
    Rows = []
    for Name in sorted(os.listdir(Project)):
        if not re.fullmatch(r'prg\d+\.s', Name):
            continue
        Home = Bank = Size = None
        Address = None
        for Line in open(os.path.join(Project, Name), encoding='latin-1'):
            Head = BankHead.match(Line)
            if Head:
                Bank, Home = int(Head.group(1)), int(Head.group(3), 16)
                Size = int(Head.group(4), 16) - Home + 1
                continue
            Body = Code(Line).strip()
            Body = re.sub(r'^[A-Za-z_@][A-Za-z0-9_@]*:\s*', '', Body)
            Note = AddressNote.search(Line[len(Code(Line)):])
            if Note:
                Address = int(Note.group(1), 16)
            if Body.startswith('.byte') and '"' in Body:
                if Address is None or Bank is None:
                    sys.exit(f'{Name}: a text row with no address before it: {Line.strip()}')
                Rows.append((Bank * Size + Address - Home, ByteItems(Body[5:])))
            if Note:  # the next line without a note follows this one's bytes
                Length = int(Note.group(3)) if Note.group(3) else len(Note.group(2).split())
                Address += Length
            elif Address is not None and Body.startswith('.byte'):
                Address += ByteItems(Body[5:])
    return Rows


def StringLines(Srcmap, Sources):
    """Per PRG byte of a data span: True where its line has a string literal, None unknown."""
    Lines = {}
    Strings = {}
    with open(Srcmap) as Map:
        for Row in csv.DictReader(Map, delimiter='\t'):
            if Row['class'] != 'data':
                continue
            File, Number = Row['source'].rsplit(':', 1)
            if File not in Lines:
                Path = os.path.join(Sources, File)
                Lines[File] = open(Path, encoding='latin-1').read().split('\n') \
                    if os.path.exists(Path) else None
            Text = Lines[File]
            # A file's name is no string of the image: .incbin "title.chr" writes the file.
            Is = None if Text is None else '"' in Code(Text[int(Number) - 1]) and \
                Row['first_token'].lower() != '.incbin'
            Offset = int(Row['prg_off'], 16)
            for Each in range(Offset, Offset + int(Row['size'])):
                Strings[Each] = Is
    return Strings


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    Rows = TextRows(sys.argv[1])
    Strings = StringLines(sys.argv[2], sys.argv[3])
    Covered = set()
    Counts = {'true': 0, 'ragged': 0, 'false': 0, 'unknown': 0}
    for Offset, Length in Rows:
        Kinds = [Strings.get(Each, False) for Each in range(Offset, Offset + Length)]
        Covered.update(range(Offset, Offset + Length))
        Known = Kinds.count(True) * 2 > Length or Kinds.count(False) * 2 >= Length
        if not Known:
            Counts['unknown'] += 1
        elif Kinds.count(True) * 2 > Length:
            Counts['true'] += 1
            Counts['ragged'] += 0 if all(Kinds) else 1
        else:
            Counts['false'] += 1
    StringBytes = [Each for Each, Is in Strings.items() if Is]
    print(f"rows {len(Rows)} true {Counts['true']} ragged {Counts['ragged']} "
          f"false {Counts['false']} "
          f"unknown {Counts['unknown']} string-bytes {len(StringBytes)} "
          f"text-covered {sum(1 for Each in StringBytes if Each in Covered)}")


if __name__ == '__main__':
    main()
