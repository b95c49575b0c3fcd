// The bank argument both front ends take (nesdis-cli --bank, nesdis --bank): "last" in any case
// or a number of decimal digits alone; anything else is refused and leaves the choice as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"

namespace {

TEST(BankChoice, LastOrADecimalNumberIsTaken) {
  struct Case {
    const char* Text;
    bool Last;
    std::size_t Number;
  };
  for (const Case& Each :
       std::vector<Case>{{"last", true, 0},
                         {"LaSt", true, 0},
                         {"0", false, 0},
                         {"17", false, 17},
                         {"007", false, 7},
                         {"18446744073709551615", false, 18446744073709551615u}}) {
    SCOPED_TRACE(Each.Text);
    BankChoice Choice{false, 99};
    ASSERT_TRUE(ParseBankChoice(Each.Text, Choice));
    EXPECT_EQ(Choice.Last, Each.Last);
    EXPECT_EQ(Choice.Number, Each.Number);
  }
}

TEST(BankChoice, AnythingElseIsRefusedAndChangesNothing) {
  const std::vector<std::string> Refused{"",
                                         " 1",
                                         "1 ",
                                         "+1",
                                         "-0",
                                         "0x1",
                                         "1.0",
                                         "las",
                                         "lastx",
                                         " last",
                                         "18446744073709551616",  // one too many
                                         "\xEF\xBC\x91",          // a full-width 1
                                         std::string("1\0", 2)};
  for (const std::string& Text : Refused) {
    SCOPED_TRACE(::testing::PrintToString(Text));
    BankChoice Choice{true, 5};
    EXPECT_FALSE(ParseBankChoice(Text, Choice));
    EXPECT_TRUE(Choice.Last);
    EXPECT_EQ(Choice.Number, 5u);
  }
}

}  // namespace
