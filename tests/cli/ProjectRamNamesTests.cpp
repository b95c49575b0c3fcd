// nesdis-cli --project names RAM arrays as one: an indexed address is an array's first byte and
// a later byte of it its name and distance; the page OAM DMA copies is the sprite buffer. The
// user's names win, every project still rebuilds its image, and --ca65 names as it always did.

#include <string>
#include <vector>

#include "InesImage.h"
#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {

bool Holds(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// One bank at $C000 that fills an array of objects at $0300 and one in the zero page at $40,
// copies page 2 to the sprites, and touches single bytes inside each.
std::string ArraysImage() {
  InesImage Made(1, 1);
  Made.Put(0xC000, {
                       0x78,              // sei
                       0xA2, 0x00,        // ldx #0
                       0x9D, 0x00, 0x03,  // sta $0300,x: an array
                       0x8D, 0x05, 0x03,  // sta $0305: its sixth byte
                       0x95, 0x40,        // sta $40,x: a zero page array
                       0x85, 0x42,        // sta $42
                       0x8D, 0x42, 0x00,  // sta a:$42, absolute
                       0xBC, 0x10, 0x03,  // ldy $0310,x: the next array
                       0xAD, 0x12, 0x03,  // lda $0312: that one's
                       0xA9, 0x02,        // lda #$02
                       0x8D, 0x14, 0x40,  // sta OAMDMA: page 2 is the sprite buffer
                       0x8D, 0x01, 0x02,  // sta $0201
                       0x9D, 0x03, 0x02,  // sta $0203,x
                       0xBA,              // tsx
                       0xBD, 0x03, 0x01,  // lda $0103,x: the stack, no array
                       0xAD, 0x04, 0x01,  // lda $0104
                       0x4C, 0x00, 0xC0,  // jmp $C000
                   });
  return Made.Vectors(0xC000, 0xC000, 0xC000).Text();
}

class ProjectRamNames : public FolderTest {
 protected:
  std::string Project(const std::vector<std::string>& Options, const std::string& Name) {
    std::vector<std::string> Arguments{"--project", Name, "--verify"};
    Arguments.insert(Arguments.end(), Options.begin(), Options.end());
    Arguments.push_back("game.nes");
    const ProgramRun Got = RunCli(Arguments, Folder);
    EXPECT_EQ(Got.Status, 0) << Got.Err;
    EXPECT_TRUE(Holds(Got.Out, "round trip: identical")) << Got.Out;
    return ReadFileBytes(Folder / Name / "prg00.s") + ReadFileBytes(Folder / Name / "ram.inc");
  }
};

TEST_F(ProjectRamNames, AnArrayIsOneNameAndTheSpriteBufferIsNamedOnce) {
  WriteFileBytes(Folder / "game.nes", ArraysImage());
  const std::string Text = Project({}, "p");
  for (const char* Line :
       {"sta RAM_0300,x\n", "sta RAM_0300+5\n", "sta ZP_40,x\n", "sta ZP_40+2\n", "sta a:ZP_40+2\n",
        "ldy RAM_0310,x\n", "lda RAM_0310+2\n", "sta OamBuffer+1\n", "sta OamBuffer+3,x\n",
        "lda RAM_0103,x\n", "lda RAM_0104\n", "OamBuffer   := $0200\n", "RAM_0300    := $0300\n",
        "ZP_40       := $40\n"})
    EXPECT_TRUE(Holds(Text, Line)) << Line << "\n" << Text;
  for (const char* Name : {"RAM_0305", "ZP_42", "RAM_0312", "RAM_0201", "RAM_0203", "RAM_0200"})
    EXPECT_FALSE(Holds(Text, Name)) << Name << "\n" << Text;
  // The emulators' files name the whole array.
  EXPECT_TRUE(Holds(ReadFileBytes(Folder / "p" / "game.mlb"), "R:0200-02FF:OamBuffer\n"));
}

TEST_F(ProjectRamNames, TheUsersNamesWin) {
  WriteFileBytes(Folder / "game.nes", ArraysImage());
  // A name at an array's first byte names the array; one inside it ends it there.
  WriteFileBytes(Folder / "game.mlb", "R:0300:Enemies:\nR:0305:Boss:\nR:0201:SpriteTile:\n");
  const std::string Text = Project({"--labels", "game.mlb"}, "p");
  for (const char* Line : {"sta Enemies,x\n", "sta Boss\n", "sta SpriteTile\n",
                           "sta OamBuffer+3,x\n", "Enemies     := $0300\n"})
    EXPECT_TRUE(Holds(Text, Line)) << Line << "\n" << Text;
  // The emulators see the sprite buffer up to the user's name in it.
  const std::string Names = ReadFileBytes(Folder / "p" / "game.mlb");
  EXPECT_TRUE(Holds(Names, "R:0200:OamBuffer\n")) << Names;
  EXPECT_TRUE(Holds(Names, "R:0201:SpriteTile\n")) << Names;
}

TEST_F(ProjectRamNames, TheBanksCa65SourceKeepsItsNames) {
  WriteFileBytes(Folder / "game.nes", ArraysImage());
  ASSERT_EQ(RunCli({"--ca65", "game.nes"}, Folder).Status, 0);
  const std::string Source = ReadFileBytes(Folder / "game.s");
  for (const char* Name : {"RAM_0305", "ZP_42", "RAM_0201"})
    EXPECT_TRUE(Holds(Source, Name)) << Name << "\n" << Source;
  EXPECT_FALSE(Holds(Source, "OamBuffer"));
}

}  // namespace
