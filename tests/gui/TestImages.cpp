#include "TestImages.h"

#include <QFile>
#include <QTest>

#include "InesImage.h"

namespace {
QByteArray AsQBytes(const InesImage& Image) {
  const ImageData& Bytes = Image.Bytes();
  return QByteArray(reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size()));
}
}  // namespace

QByteArray SmallProgramImage() {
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

QByteArray EndlessWalkImage() {
  return AsQBytes(InesImage(1, 0, 0x00).Vectors(0xC000, 0xC000, 0xC000));
}

QByteArray NoPrgBankImage() { return AsQBytes(InesImage(0, 0)); }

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
