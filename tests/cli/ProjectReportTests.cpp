// nesdis-cli --project --report: report.txt holds the code found per bank and each call and
// jump the analysis could not resolve (into a switched window no bank answers, into RAM,
// through a pointer in RAM) and each inferred entry; those it resolved (a call into the fixed
// bank, a jump through a pointer in ROM) are not listed. Without --report nothing changes.

#include <string>

#include "CartridgeBytes.h"
#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {
namespace fs = std::filesystem;

// UxROM, 64 KB: the fixed bank 3 at $C000 calls into the switched window where no bank begins
// a routine ($8000: all banks hold $FF there) and where only bank 1 does ($9000: rts), into
// RAM, into itself, and jumps through pointers in RAM and in ROM.
std::string ReportedCartridge() {
  CartridgeBytes Made(2, 64);
  Made.Put(0xC000, 0xC000, 0xC000,
           {0x78,                                        // sei
            0x20, 0x00, 0x80,                            // jsr $8000      no bank: not resolved
            0x20, 0x00, 0x90,                            // jsr $9000      bank 1, inferred
            0x20, 0x00, 0x04,                            // jsr $0400      RAM: not resolved
            0x20, 0x40, 0xC0,                            // jsr $C040      resolved
            0x6C, 0x00, 0x03});                          // jmp ($0300)    RAM pointer: not resolved
  Made.Put(0xC000, 0xC000, 0xC020, {0x30, 0xC0});        // .word $C030
  Made.Put(0xC000, 0xC000, 0xC030, {0x4C, 0x30, 0xC0});  // jmp $C030
  Made.Put(0xC000, 0xC000, 0xC040, {0x6C, 0x20, 0xC0});  // jmp ($C020)    resolved
  Made.Put(0x4000, 0x8000, 0x9000, {0x60});              // rts
  Made.Vectors(0xC030, 0xC000, 0xC030);
  return Made.File();
}

class ProjectReport : public FolderTest {
 protected:
  ProgramRun Run(const std::vector<std::string>& Arguments) { return RunCli(Arguments, Folder); }
};

TEST_F(ProjectReport, ListsWhatTheAnalysisCouldNotResolve) {
  WriteFileBytes(Folder / "game.nes", ReportedCartridge());
  const ProgramRun Got = Run({"--project", "p", "--report", "--verify", "game.nes"});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  EXPECT_EQ(Got.Err, "");
  EXPECT_EQ(
      Got.Out,
      "game.nes: project -> p (4 PRG banks of 16 KB, 23 bytes of code, 8 read as data; make -C p "
      "builds game.nes; vectors NMI=Nmi, RESET=Reset, IRQ=Nmi)\n"
      "game.nes: report -> p/report.txt (code in 2 of 4 banks, 3 calls and jumps not "
      "resolved, 1 inferred entry)\n"
      "game.nes: round trip: identical\n");
  EXPECT_EQ(ReadFileBytes(Folder / "p" / "report.txt"),
            "game.nes: mapper 2 (UxROM) with 4 PRG banks of 16 KB: $8000 switched, $C000 bank 3\n"
            "\n"
            "Code found, per bank:\n"
            "  bank 0 at $8000 (switched): 0 of 16384 bytes (0.0%)\n"
            "  bank 1 at $8000 (switched): 1 of 16384 bytes (under 0.1%)\n"
            "  bank 2 at $8000 (switched): 0 of 16384 bytes (0.0%)\n"
            "  bank 3 at $C000 (fixed): 22 of 16384 bytes (0.1%)\n"
            "\n"
            "Calls and jumps not resolved: 3\n"
            "  bank 3 $C001: jsr $8000: the bank switched in here is not known\n"
            "  bank 3 $C007: jsr $0400: no ROM at $0400: code run from RAM is not in the image\n"
            "  bank 3 $C00D: jmp ($0300): the address is read from RAM or a register, not from "
            "the image\n"
            "\n"
            "Inferred entries: 1\n"
            "  (called or jumped to from another bank into a switched window; the bank is the one\n"
            "  whose bytes there begin a routine, which the code does not prove)\n"
            "  bank 1 $9000, from bank 3 $C004\n"
            "\n"
            "Operands into ROM left as numbers: 1\n"
            "  bank not known: 1\n"
            "  bank 3 $C001: jsr $8000: bank not known\n");
}

// MMC3, 128 KB, every byte RTS but the program in the last bank: a call before any bank is
// chosen (every switchable bank begins a routine there), three calls into bank 4 by R7 at
// $A000 and a read of it by R6 at $8000, a store to ROM on a board whose registers cover it
// (named, not listed) and reads of the fixed banks (labels).
std::string Mmc3Cartridge() {
  CartridgeBytes Made(4, 128, 0x60);
  Made.Put(0x1E000, 0xE000, 0xE000, {0x20, 0x00, 0x80,              // jsr $8000     several banks
                                     0xA9, 0x07, 0x8D, 0x00, 0x80,  // lda #7 / sta MMC3_BANK_SELECT
                                     0xA9, 0x04, 0x8D, 0x01, 0x80,  // lda #4 / sta MMC3_BANK_DATA
                                     0x20, 0x10, 0xA0,              // jsr $A010     bank 4
                                     0x20, 0x20, 0xA0,              // jsr $A020     bank 4
                                     0x20, 0x30, 0xA0,              // jsr $A030     bank 4
                                     0xA9, 0x06, 0x8D, 0x00, 0x80,  // lda #6 / sta MMC3_BANK_SELECT
                                     0xA9, 0x04, 0x8D, 0x01, 0x80,  // lda #4 / sta MMC3_BANK_DATA
                                     0xBD, 0x00, 0x81,    // lda $8100,x   bank 4, placed at $A000
                                     0x8D, 0x00, 0xE0,    // sta MMC3_IRQ_DISABLE
                                     0xAD, 0x00, 0xC0,    // lda $C000     bank 14
                                     0x4C, 0x29, 0xE0});  // jmp *
  Made.Vectors(0xE000, 0xE000, 0xE000);
  return Made.File();
}

TEST_F(ProjectReport, ListsEveryOperandIntoRomLeftAsANumber) {
  WriteFileBytes(Folder / "game.nes", Mmc3Cartridge());
  const ProgramRun Got = Run({"-q", "--project", "p", "--report", "--verify", "game.nes"});
  EXPECT_EQ(Got.Status, 0) << Got.Err;
  const std::string Report = ReadFileBytes(Folder / "p" / "report.txt");
  const std::size_t Numbers = Report.find("\nOperands into ROM");
  ASSERT_NE(Numbers, std::string::npos) << Report;
  EXPECT_EQ(Report.substr(Numbers),
            "\nOperands into ROM left as numbers: 2\n"
            "  bank placed at another window: 1\n"
            "  several banks inferred: 1\n"
            "  bank 15 $E000: jsr $8000: several banks inferred\n"
            "  bank 15 $E020: lda $8100,x: bank placed at another window (bank 4 at $A000)\n");
  EXPECT_NE(ReadFileBytes(Folder / "p" / "prg15.s")
                .find("lda $8100,x                 ; bank 4 is switched in here, placed at $A000"),
            std::string::npos);
}

// Without --report the run writes and prints what it did before; a rerun without it removes
// the report an earlier run wrote, as any file this project no longer has.
TEST_F(ProjectReport, OnlyWhenAsked) {
  WriteFileBytes(Folder / "game.nes", ReportedCartridge());
  const ProgramRun Plain = Run({"--project", "plain", "game.nes"});
  EXPECT_EQ(Plain.Status, 0) << Plain.Err;
  EXPECT_EQ(Plain.Out.find("report"), std::string::npos) << Plain.Out;
  EXPECT_FALSE(fs::exists(Folder / "plain" / "report.txt"));

  ASSERT_EQ(Run({"-q", "--project", "p", "--report", "game.nes"}).Status, 0);
  ASSERT_TRUE(fs::exists(Folder / "p" / "report.txt"));
  ASSERT_EQ(Run({"-q", "--project", "p", "game.nes"}).Status, 0);
  EXPECT_FALSE(fs::exists(Folder / "p" / "report.txt"));
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder / "plain")) {
    const std::string Name = Entry.path().filename().string();
    SCOPED_TRACE(Name);
    EXPECT_TRUE(ReadFileBytes(Entry.path()) == ReadFileBytes(Folder / "p" / Name));
  }

  const ProgramRun Alone = Run({"--report", "game.nes"});
  EXPECT_EQ(Alone.Status, 2);
  EXPECT_NE(Alone.Err.find("--report requires --project"), std::string::npos) << Alone.Err;
}
}  // namespace
