/*
 * Builds small NES images in memory for the tests, and has helpers to run the command-line program
 * and to write and read files. An image is a 16-byte header followed by 16384-byte banks; code and
 * vectors are placed in a bank by their CPU address, counted from $C000.
 */
#include "TestImages.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {
constexpr int BankSize = 16384;
constexpr int BankBase = 0xC000;

QByteArray Header(char PrgCount, char ChrCount) {
  // Four bytes of signature, two bank counts and ten zeros make the 16 bytes.
  QByteArray Bytes("NES\x1A", 4);
  Bytes += PrgCount;
  Bytes += ChrCount;
  Bytes += QByteArray(10, '\0');
  return Bytes;
}

// Address $C010 becomes offset $10. Addresses must lie in $C000-$FFFF, as the bank holds nothing
// else.
void Place(QByteArray& Bank, int Address_, std::initializer_list<unsigned char> Bytes) {
  for (const unsigned char Value : Bytes) Bank[Address_++ - BankBase] = static_cast<char>(Value);
}

// Each vector is stored low byte first: $C020 becomes 20 C0.
void PlaceVectors(QByteArray& Bank, int Nmi, int Reset, int Irq) {
  Place(Bank, 0xFFFA,
        {static_cast<unsigned char>(Nmi & 0xFF), static_cast<unsigned char>(Nmi >> 8),
         static_cast<unsigned char>(Reset & 0xFF), static_cast<unsigned char>(Reset >> 8),
         static_cast<unsigned char>(Irq & 0xFF), static_cast<unsigned char>(Irq >> 8)});
}
}  // namespace

QByteArray SmallProgramImage() {
  QByteArray Bank(BankSize, '\0');
  // SEI; LDX #$FF; TXS; JSR $C010; DEX; BNE $C007; JMP $C00A
  Place(Bank, 0xC000,
        {0x78, 0xA2, 0xFF, 0x9A, 0x20, 0x10, 0xC0, 0xCA, 0xD0, 0xFD, 0x4C, 0x0A, 0xC0});
  // LDA #$00; BEQ $C016; NOP; NOP; RTS
  Place(Bank, 0xC010, {0xA9, 0x00, 0xF0, 0x02, 0xEA, 0xEA, 0x60});
  // RTI: each interrupt handler is a single instruction.
  Place(Bank, 0xC020, {0x40});
  Place(Bank, 0xC030, {0x40});
  PlaceVectors(Bank, 0xC020, 0xC000, 0xC030);
  return Header(1, 0) + Bank;
}

// From $C000 up to the vectors each byte is 00, so no jump, branch or return ends the run of code
// early.
QByteArray EndlessWalkImage() {
  QByteArray Bank(BankSize, '\0');
  PlaceVectors(Bank, 0xC000, 0xC000, 0xC000);
  return Header(1, 0) + Bank;
}

QByteArray TwoBankImage(char Fill, int Vector) {
  QByteArray Bank(BankSize, Fill);
  // Three rounds, at $3FFA, $3FFC and $3FFE, give the three vectors the same address.
  for (int At = 0x3FFA; At < 0x4000; At += 2) {
    Bank[At] = static_cast<char>(Vector & 0xFF);
    Bank[At + 1] = static_cast<char>(Vector >> 8);
  }
  QByteArray Image = SmallProgramImage();
  Image[4] = 2;
  // Offset 16 is just behind the header, so the filled bank comes first and the program stays in
  // the last bank.
  return Image.insert(16, Bank);
}

int RunCli(const QStringList& Arguments, const QString& Folder) {
  QProcess Program;
  Program.setWorkingDirectory(Folder);
  Program.start(QStringLiteral(NESDIS_CLI_PROGRAM), Arguments);
  if (!Program.waitForFinished(30000)) Program.kill();
  return Program.exitStatus() == QProcess::NormalExit ? Program.exitCode() : -1;
}

QByteArray NoPrgBankImage() { return Header(0, 0); }

void WriteBytes(const QString& Path, const QByteArray& Bytes) {
  QFile File(Path);
  QVERIFY2(File.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(Path));
  // A failed check returns from this helper alone; the calling test runs on.
  QCOMPARE(File.write(Bytes), Bytes.size());
}

QByteArray ReadBytes(const QString& Path) {
  QFile File(Path);
  // A file that can't be opened gives the same result as an empty one.
  if (!File.open(QIODevice::ReadOnly)) return QByteArray();
  return File.readAll();
}
