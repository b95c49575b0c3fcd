#pragma once
// Code/data logs: the .cdl files FCEUX and Mesen write while a game runs, one byte per PRG
// byte telling whether the CPU ran it as code or read it as data. The project writes its own
// log from what nesdis found (CodeDataLog, Project.h).
//
// The files. Bit 0 (code) and bit 1 (data) mean the same in every one; the other bits do not:
//   FCEUX    PRG mask, then the CHR mask when the image has CHR ROM, no header.
//            Bits 2-3 the window the bank sat in, bit 4 reached by an indirect jump,
//            bit 5 read indirectly, bit 6 a DMC sample.
//   Mesen 1  the same layout; bit 4 reached by an indirect jump, bit 5 read indirectly,
//            bit 6 a DMC sample, bit 7 the start of a subroutine.
//   Mesen 2  "CDLv2", the CRC32 of the ROM (4 bytes), the PRG mask, then the CHR mask.
//            Bit 2 a jump target, bit 3 the start of a subroutine, bit 7 a DMC sample.
// A file is told apart by its size (with or without the 9-byte header, with or without the
// CHR mask), so the bits above bit 1 are read as the file's maker meant them.
//
// Where each decision is made:
//   - which sizes are accepted, and the message for the others: ReadCodeDataLog,
//     LargestCodeDataLog (a longer file is refused by its size, before it is read)
//   - what each maker's bits become: the table of bits in CodeDataLog.cpp

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What is known of one PRG byte, as bits.
namespace LogBit {
constexpr std::uint8_t Code = 0x01;    // ran as part of an instruction
constexpr std::uint8_t Data = 0x02;    // read as data
constexpr std::uint8_t Entry = 0x04;   // an instruction starts here that a jump or call reached
constexpr std::uint8_t Sample = 0x08;  // read by the DMC as a sound sample
}  // namespace LogBit

enum class LogMaker { FceuxOrMesen1, Mesen2 };

struct PrgLog {
  std::vector<std::uint8_t> Prg;  // one LogBit set per PRG byte
  LogMaker Maker = LogMaker::FceuxOrMesen1;
  // Per PRG byte, or empty: FCEUX's bits 2-3, the 8 KB window the byte was last run or read in
  // (0: $8000 ... 3: $E000). Mesen 1 writes its jump and subroutine marks there instead, so a
  // log of that size is only a hint of the window (analysis/BankWindows.h).
  std::vector<std::uint8_t> Windows;
};

struct PrgLogRead {
  PrgLog Log;
  std::string Error;  // empty when the file was read
};

// Reads a log for an image of PrgBytes of PRG ROM and ChrBytes of CHR ROM (0 for CHR RAM).
// A file of any other size is refused, saying the sizes it could have had.
PrgLogRead ReadCodeDataLog(std::span<const std::uint8_t> File, std::size_t PrgBytes,
                           std::size_t ChrBytes);

// The longest log an image of these sizes can have: Mesen 2's, with its header and the CHR mask.
std::size_t LargestCodeDataLog(std::size_t PrgBytes, std::size_t ChrBytes);
// ReadCodeDataLog's refusal of a file of Size bytes, for one refused before it was read.
std::string CodeDataLogSizeRefusal(std::uintmax_t Size, std::size_t PrgBytes, std::size_t ChrBytes);
