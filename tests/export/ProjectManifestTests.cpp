// The project manifest's digest (SHA-256, on the standard's vectors and on each length where
// the padding takes another block) and its reading: this version's lines, the earlier
// version's bare names, and what is left out.

#include <gtest/gtest.h>

#include <string>

#include "Project.h"
#include "ProjectManifest.h"
#include "Sha256.h"

namespace {
// The padding needs a 0x80 byte and an 8-byte length, so 55 bytes just fill one 64-byte block (55
// + 9 = 64), while 56 push the length into a second. At 64 the text fills its block and the
// padding stands in one of its own.
TEST(Sha256, StandardVectorsAndPaddingBoundaries) {
  const struct {
    std::string Text;
    const char* Digest;
  } Cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& Case : Cases) {
    // The size names the case; the text itself would put a million letters in a failure message.
    SCOPED_TRACE(Case.Text.size());
    EXPECT_EQ(Sha256Hex(Case.Text), Case.Digest);
  }
}

// The digests of "abc" and of the empty text, so that WrittenAs can be asked about those texts
// below.
const std::string Abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string Empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(ProjectManifest, ReadsDigestsBuiltFilesAndTheEarlierVersionsBareNames) {
  // A line splits at its first two spaces, so a name may hold two spaces itself. The manifest's
  // own name, "." and ".." are dropped as bare names.
  const Manifest Read = ReadManifest(
      "# a comment\n"
      "\n" +
      Abc + "  prg00.s\n" + Empty + "  prg00.s\n" + Abc +
      "  it's  a game.cdl\n"
      "make  main.o\n"
      "unknown  notes.s\n"
      "prg01.s\n"
      "Game.nes\n"
      "Game.dbg\n"
      "main.o\n" +
      std::string(ManifestName) + "\n.\n..\n" + Abc + "  ..\n" + "ABC" + Abc.substr(3) +
      "  upper.s\n"
      "make  \n"
      "last line without an end");
  // Each name maps to a built flag and its digests: the two prg00.s lines make one entry with
  // both, in file order, and main.o, given by "make" and bare, stays one built entry.
  const Manifest Wanted{
      {"prg00.s", {false, {Abc, Empty}}},
      {"it's  a game.cdl", {false, {Abc}}},
      {"main.o", {true, {}}},
      {"notes.s", {false, {}}},
      {"prg01.s", {false, {}}},
      {"Game.nes", {true, {}}},
      {"Game.dbg", {true, {}}},
      {"ABC" + Abc.substr(3) + "  upper.s", {false, {}}},  // not a digest: a bare name
      {Abc + "  ..", {false, {}}},
      {"make  ", {false, {}}},
      {"last line without an end", {false, {}}},
  };
  EXPECT_EQ(Read, Wanted);
  // Odd names such as "make  " must survive the writing too.
  EXPECT_EQ(ReadManifest(ManifestText(Read)), Read);
  // Either recorded digest is enough for a match.
  EXPECT_TRUE(WrittenAs(Read.at("prg00.s"), "abc"));
  EXPECT_TRUE(WrittenAs(Read.at("prg00.s"), ""));
  EXPECT_FALSE(WrittenAs(Read.at("prg00.s"), "abd"));
  EXPECT_FALSE(WrittenAs(Read.at("prg01.s"), "abc"));  // not known: never taken as unchanged
  EXPECT_FALSE(WrittenAs(Read.at("main.o"), ""));
}
}  // namespace
