// nesdis-cli --project writes a string only where the bytes read as words: the message after a
// call and the names a table points to are text; a font, a period table and a tile row, all
// printable, are numbers. The bank's --ca65 source keeps its rule: every printable run is text
// (its lines end in CR LF, as the Load's do).

#include <string>

#include "LoadSupport.h"
#include "ProgramRun.h"

namespace {

bool Holds(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

class ProjectTextRows : public FolderTest {};

TEST_F(ProjectTextRows, WordsAreTextAndPrintableTablesNumbers) {
  CopyFixture("TextRows");
  const ProgramRun Got = RunCli({"--project", "p", "--verify", "TextRows.nes"}, Folder);
  ASSERT_EQ(Got.Status, 0) << Got.Err;
  ASSERT_TRUE(Holds(Got.Out, "round trip: identical")) << Got.Out;
  const std::string Source = ReadFileBytes(Folder / "p" / "prg00.s");
  EXPECT_TRUE(Holds(Source,
                    "                jsr LC057\n"
                    "                .byte \"Press Start\", 0\n"))
      << Source;
  EXPECT_TRUE(Holds(Source,
                    "LC07C:          .byte \"Alice Liddell\"\n"
                    "                .byte $00\n"
                    "LC08A:          .byte \"Bob the Builder\"\n"
                    "                .byte $00\n"
                    "LC09A:          .byte $3C,$66,$66,$7E,$66,$66\n"
                    "                .byte $66,$00,$7C,$66,$66,$7C,$66,$66,$7C,$00\n"
                    "LC0AA:          .byte $7E,$77,$70,$6A,$64,$5E\n"
                    "                .byte $59,$54\n"
                    "LC0B2:          .byte $43,$44,$43,$44,$43,$44,$43,$44\n"))
      << Source;
}

TEST_F(ProjectTextRows, TheBanksCa65SourceWritesEveryPrintableRunAsText) {
  CopyFixture("TextRows");
  ASSERT_EQ(RunCli({"--ca65", "TextRows.nes"}, Folder).Status, 0);
  const std::string Source = ReadFileBytes(Folder / "TextRows.s");
  for (const char* Row : {"LC09A:  .byte \"<ff~fff\"\r\n", "        .byte \"|ff|ff|\"\r\n",
                          "LC0AA:  .byte \"~wpjd^YT\"\r\n", "LC0B2:  .byte \"CDCDCDCD\"\r\n"})
    EXPECT_TRUE(Holds(Source, Row)) << Row << "\n" << Source;
}

}  // namespace
