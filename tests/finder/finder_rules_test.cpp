// The finder's decisions, rule by rule.
#include "finder/finder_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexa::finder {
namespace {

struct OccurrenceCase {
  std::string line;
  std::string query;
  std::size_t position;  // of the first occurrence, 0 for none
  bool listed;
  bool printed;
};

TEST(SearchRule, FirstOccurrenceDecidesListingAndPrinting) {
  const OccurrenceCase cases[] = {
      {"", "", 0, false, false},  // an empty line never matches...
      {"", "A", 0, false, false},
      {"BOSTON", "", 1, true, false},             // ...the empty query matches every other line
      {"617-555 BOSTON", "617", 1, true, false},  // at the start: listed, not printed
      {"617-555 617", "617", 1, true, false},     // a later occurrence does not count
      {"X617-555", "617", 2, true, true},         // the second byte is the first printed position
      {"BOSTON MA 617", "617", 11, true, true},   // at the end
      {"BOSTON MA 61", "617", 0, false, false},   // cut short by the line's end
      {"boston", "BOSTON", 0, false, false},      // bytes compare exactly: no case folding
      {"A  B", " B", 3, true, true},              // no trimming
      {"A*B", "*", 2, true, true},                // no wildcards
      {std::string("A\0B", 3), std::string("\0B", 2), 2, true, true},
      {"AAAB", "AAB", 2, true, true},  // overlapping starts
  };
  for (const OccurrenceCase& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\" query \"" + c.query + "\"");
    EXPECT_EQ(FirstOccurrence(c.line, c.query), c.position);
    EXPECT_EQ(IsListed(c.line, c.query), c.listed);
    EXPECT_EQ(IsPrinted(c.line, c.query), c.printed);
    // The same from the position alone, as the search passes decide.
    EXPECT_EQ(IsListedAt(c.position), c.listed);
    EXPECT_EQ(IsPrintedAt(c.position), c.printed);
  }
}

struct ItemCase {
  std::string line;
  std::optional<std::string> item;  // nullopt: refused, "Redo from start"
};

TEST(QueryInput, OneItemPerLine) {
  const ItemCase cases[] = {
      {"BOSTON", "BOSTON"},
      // Leading spaces, tabs and line feeds are skipped.
      {"  \t\n BOSTON", "BOSTON"},
      // Trailing spaces are removed and inner ones kept; only spaces count as trailing.
      {"NEW YORK   ", "NEW YORK"},
      {"NEW YORK\t", "NEW YORK\t"},
      // A quoted item takes its commas and blanks, and runs to the line's end unclosed.
      {"\"BOSTON, MA\"", "BOSTON, MA"},
      {"  \"  QUOTED  \"  ", "  QUOTED  "},
      {"\"UNCLOSED, TO THE END ", "UNCLOSED, TO THE END "},
      {"\"\"", ""},
      // A quote inside an unquoted item is an ordinary character.
      {"A\"B", "A\"B"},
      // A comma starts a second item, even with nothing after it: the line is refused.
      {"BOSTON, MA", std::nullopt},
      {"QUIT,", std::nullopt},
      {",", std::nullopt},
      // So is text after the closing quote; blanks there are fine.
      {"\"BOSTON\" MA", std::nullopt},
      {"\"BOSTON\",MA", std::nullopt},
      {"\"BOSTON\"  \t", "BOSTON"},
      // An empty or blank line is the empty query.
      {"", ""},
      {"     ", ""},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    EXPECT_EQ(ReadInputItem(c.line), c.item);
  }
}

TEST(QueryInput, UpperCasingTouchesOnlyLettersAToZ) {
  EXPECT_EQ(UpperCased("quit"), "QUIT");
  EXPECT_EQ(UpperCased("New York, ny 212-555"), "NEW YORK, NY 212-555");
  EXPECT_EQ(UpperCased("\x82\xE1{|}~`@[\\"), "\x82\xE1{|}~`@[\\");
}

TEST(QueryInput, OnlyTheExactWordQuitQuits) {
  EXPECT_TRUE(IsQuitQuery("QUIT"));
  for (const char* other : {"QUITE", "QUIT NOW", " QUIT", "QUIT ", "QUI", "quit", ""}) {
    EXPECT_FALSE(IsQuitQuery(other)) << other;
  }
}

TEST(ToolboxMark, MovesTenRowsAndStopsAtBothEnds) {
  struct Case {
    int row;
    MarkMove move;
    int moved;
  };
  const Case cases[] = {
      {kMarkPrint, MarkMove::kUp, kMarkPrint},    {kMarkPrint, MarkMove::kDown, kMarkQuit},
      {kMarkQuit, MarkMove::kUp, kMarkPrint},     {kMarkQuit, MarkMove::kDown, kMarkNewSearch},
      {kMarkNewSearch, MarkMove::kUp, kMarkQuit}, {kMarkNewSearch, MarkMove::kDown, kMarkNewSearch},
  };
  EXPECT_EQ(kMarkPrint, 64);
  EXPECT_EQ(kMarkQuit, 74);
  EXPECT_EQ(kMarkNewSearch, 84);
  for (const Case& c : cases) {
    EXPECT_EQ(MovedMarkRow(c.row, c.move), c.moved) << c.row;
  }
}

TEST(Title, SkippedWhenTheSwitchIsAnywhereInTheCommandLine) {
  struct Case {
    const char* commandLine;  // as CommandLine gives it: upper-cased
    bool skips;
  };
  const Case cases[] = {
      {"/NOINTRO", true},  {"X/NOINTROX", true}, {"DATA /NOINTRO MORE", true}, {"NOINTRO", false},
      {"-NOINTRO", false}, {"/NO INTRO", false}, {"/NOINTR", false},           {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SkipsTitle(c.commandLine), c.skips) << c.commandLine;
}

}  // namespace
}  // namespace vexa::finder
