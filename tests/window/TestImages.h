#pragma once
// Cartridge images for the window's tests, built byte by byte.

#include <QByteArray>
#include <QString>

// A one-bank image whose program is the worked example of the tracer: a RESET routine with a
// subroutine and a loop, and RTI handlers for NMI and IRQ.
QByteArray SmallProgramImage();

// Every opcode but RTS, RTI and JMP once, each with its operand bytes, from $C000 (where all
// three vectors point) on to an RTS; after it a byte of every value, N at $C400 + N: a listing
// with a line of every instruction and a data line of every byte.
QByteArray EveryByteImage();

// A bank of zero bytes with every vector at $C000: the walk never meets an end of block.
QByteArray EndlessWalkImage();

// Two banks: bank 0 filled with Fill and every vector at Vector, bank 1 the small program.
QByteArray TwoBankImage(char Fill, int Vector);

// The 16-byte header alone: accepted by the loader, but it brings no program bank.
QByteArray NoPrgBankImage();

// Runs nesdis-cli with Arguments in Folder; its exit status, or -1 when it did not end normally.
int RunCli(const QStringList& Arguments, const QString& Folder);

void WriteBytes(const QString& Path, const QByteArray& Bytes);
QByteArray ReadBytes(const QString& Path);
