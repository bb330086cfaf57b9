// The refusal box's text in lines a box can show.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/window/refusal_box.h"

namespace vexa {
namespace {

struct WrapCase {
  const char* text;
  std::size_t columns;
  const char* wrapped;
};

// A break at a blank takes the blank's place, while a break at a slash leaves the slash at the end
// of its line. With 9 columns, "one two" stays whole because adding " three" would make 13
// characters. With 16, "/home/someone/a/" fills its line exactly, so a line may be as long as the
// limit itself.
TEST(RefusalText, IsWrappedAtBlanksThenSlashesThenAnywhere) {
  const WrapCase cases[] = {
      {"short enough", 20, "short enough"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly nine", 12, "exactly nine"},
      {"kept\nbreaks stay", 40, "kept\nbreaks stay"},
      {"two  blanks", 40, "two  blanks"},
      {"in /home/someone/a/long/folder/name here", 16,
       "in\n/home/someone/a/\nlong/folder/name\nhere"},
      {"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
      {"", 10, ""},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(WrappedForABox(c.text, c.columns), c.wrapped) << c.text;
  }
}

TEST(RefusalText, TheMissingDataRefusalFitsAndKeepsEveryCharacter) {
  const std::string message =
      "vexwin stopped: cannot open lum.dat: No such file or directory in "
      "/home/someone/some/rather/deeply/nested/folder/of/their/own/work (start the program "
      "in the folder that holds lum.dat)";
  const std::string wrapped = WrappedForABox(message, 72);
  std::istringstream lines(wrapped);
  std::string joined;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 72u) << line;
    // Two breaks in a row, or one at the very start, would show up here as an empty line.
    EXPECT_FALSE(line.empty());
    joined += line;
  }
  // Blanks are left out on both sides because a break may have replaced one. Any other character
  // lost, added or moved by the wrapping still makes the two strings differ.
  std::string unbroken;
  for (const char c : message) {
    if (c != ' ') unbroken += c;
  }
  std::string joinedUnbroken;
  for (const char c : joined) {
    if (c != ' ') joinedUnbroken += c;
  }
  EXPECT_EQ(joinedUnbroken, unbroken);
}

}  // namespace
}  // namespace vexa
