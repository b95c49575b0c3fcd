/*
 * Builds iNES images in memory and moves bytes between tests, files and the command-line program.
 * The other builders place code and vectors by CPU address through InesImage and copy the result
 * into a QByteArray; TwoBankImage edits the bytes of the finished small image instead. ReadBytes
 * and WriteBytes do the file side, and RunCli runs the program in a given folder.
 */
#include "TestImages.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <iterator>

#include "InesImage.h"
#include "OpcodeMap.h"

namespace {
QByteArray AsQBytes(const InesImage& Image) {
  const ImageData& Bytes = Image.Bytes();
  return QByteArray(reinterpret_cast<const char*>(Bytes.data()),
                    static_cast<qsizetype>(Bytes.size()));
}
}  // namespace

QByteArray SmallProgramImage() {
  // Branch offsets count from the next instruction: $C00A with $FD, or -3, gives $C007, and $C014
  // + 2 gives $C016.
  return AsQBytes(InesImage(1, 0, 0x00)
                      // SEI; LDX #$FF; TXS; JSR $C010; DEX; BNE $C007; JMP $C00A
                      .Put(0xC000, {0x78, 0xA2, 0xFF, 0x9A, 0x20, 0x10, 0xC0, 0xCA, 0xD0, 0xFD,
                                    0x4C, 0x0A, 0xC0})
                      // LDA #$00; BEQ $C016; NOP; NOP; RTS
                      .Put(0xC010, {0xA9, 0x00, 0xF0, 0x02, 0xEA, 0xEA, 0x60})
                      .Put(0xC020, {0x40})
                      .Put(0xC030, {0x40})
                      .Vectors(0xC020, 0xC000, 0xC030));
}

QByteArray EveryByteImage() {
  constexpr std::uint8_t EndsTheWalk[] = {0x40, 0x4C, 0x60};  // RTI, JMP, RTS
  InesImage Image(1, 0, 0x00);
  unsigned At = 0xC000;
  for (unsigned Opcode = 0; Opcode < 256; ++Opcode) {
    if (std::find(std::begin(EndsTheWalk), std::end(EndsTheWalk), Opcode) != std::end(EndsTheWalk))
      continue;
    // Operand $C0 $C0: a branch goes on past the walk, a JSR to $C0C0 inside it.
    ImageData Instruction{static_cast<std::uint8_t>(Opcode)};
    Instruction.resize(static_cast<std::size_t>(InstructionLength(static_cast<Byte>(Opcode))),
                       0xC0);
    Image.Put(At, Instruction);
    At += static_cast<unsigned>(Instruction.size());
  }
  // At most 253 instructions of 3 bytes take 759 bytes, so the code ends before the data at $C400.
  Image.Put(At, {0x60});
  for (unsigned Value = 0; Value < 256; ++Value)
    Image.Put(0xC400 + Value, {static_cast<std::uint8_t>(Value)});
  return AsQBytes(Image.Vectors(0xC000, 0xC000, 0xC000));
}

QByteArray EndlessWalkImage() {
  return AsQBytes(InesImage(1, 0, 0x00).Vectors(0xC000, 0xC000, 0xC000));
}

QByteArray TwoBankImage(char Fill, int Vector) {
  constexpr int BankSize = 16384;
  QByteArray Bank(BankSize, Fill);
  // The three vectors fill the bank's last six bytes, low byte first: $C123 is stored as $23 $C1.
  for (int At = 0x3FFA; At < 0x4000; At += 2) {
    Bank[At] = static_cast<char>(Vector & 0xFF);
    Bank[At + 1] = static_cast<char>(Vector >> 8);
  }
  QByteArray Image = SmallProgramImage();
  Image[4] = 2;
  // Going in right behind the 16-byte header, the new bank becomes bank 0 and pushes the small
  // program to bank 1.
  return Image.insert(16, Bank);
}

int RunCli(const QStringList& Arguments, const QString& Folder) {
  QProcess Program;
  Program.setWorkingDirectory(Folder);
  Program.start(QStringLiteral(NESDIS_CLI_PROGRAM), Arguments);
  if (!Program.waitForFinished(30000)) Program.kill();
  return Program.exitStatus() == QProcess::NormalExit ? Program.exitCode() : -1;
}

QByteArray NoPrgBankImage() { return AsQBytes(InesImage(0, 0)); }

// A failed check returns from here only; the calling test runs on with the failure recorded.
void WriteBytes(const QString& Path, const QByteArray& Bytes) {
  QFile File(Path);
  QVERIFY2(File.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(Path));
  QCOMPARE(File.write(Bytes), Bytes.size());
}

QByteArray ReadBytes(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return QByteArray();
  return File.readAll();
}
