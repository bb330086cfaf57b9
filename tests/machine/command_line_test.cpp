/*
 * Sets raw command lines on the machine and checks what CommandLine makes of each: leading blanks
 * go, only a to z are upper-cased, the first carriage return or NUL ends the text, and inner and
 * trailing blanks stay.
 */
#include <string>

#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

TEST_F(MachineTest, CommandLineIsTheUpperCasedTailFromTheFirstNonBlank) {
  const struct {
    std::string raw;
    std::string expected;
  } cases[] = {
      {"  /nointro", "/NOINTRO"},
      {"", ""},
      {"   ", ""},
      {"/NoIntro extra words", "/NOINTRO EXTRA WORDS"},
      {"abc\rdef", "ABC"},
      {std::string("ab\0cd", 5), "AB"},
      {" \r/nointro", ""},
      {"a  b  ", "A  B  "},
      {"z\xE4{", "Z\xE4{"},  // only a-z change
  };
  for (const auto& c : cases) {
    TheMachine().commandLine = c.raw;
    EXPECT_EQ(CommandLine(), c.expected) << "raw \"" << c.raw << "\"";
  }
}

}  // namespace
}  // namespace vexa::test
