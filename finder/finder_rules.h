// The finder's decisions, free of any screen, keyboard or file: what a query
// matches, how a typed line becomes the query, where the toolbox mark moves and
// whether the title is skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::finder {

// The 1-based byte position of the first occurrence of `query` in `line`, 0 when
// there is none. An empty line never contains anything; the empty query is found
// at position 1 of every other line.
std::size_t FirstOccurrence(std::string_view line, std::string_view query);

// A line is listed when the query occurs in it at all (its first occurrence is
// at position 1 or later)...
bool IsListedAt(std::size_t firstOccurrence);
// ...and printed only when its first occurrence starts at the second byte or later.
bool IsPrintedAt(std::size_t firstOccurrence);
// The same, from the line and the query.
bool IsListed(std::string_view line, std::string_view query);
bool IsPrinted(std::string_view line, std::string_view query);

// The one input item of a typed line: leading blanks skipped, a quoted item runs to
// the closing quote (or the line's end), an unquoted one to the first comma with
// trailing spaces removed. Nothing but blanks may follow the item: a line holding
// more is refused (nullopt), and the operator is asked to redo it.
std::optional<std::string> ReadInputItem(std::string_view line);

// Every byte a-z turned into A-Z, all other bytes as they are.
std::string UpperCased(std::string_view text);

// The query that ends the program instead of searching.
bool IsQuitQuery(std::string_view query);

// The toolbox mark: the top rows of its three positions and one step up or down,
// held at the ends.
inline constexpr int kMarkPrint = 64;
inline constexpr int kMarkQuit = 74;
inline constexpr int kMarkNewSearch = 84;
enum class MarkMove { kUp, kDown };
int MovedMarkRow(int row, MarkMove move);

// Whether the command line (already upper-cased) holds the switch that skips the title.
bool SkipsTitle(std::string_view commandLine);

}  // namespace vexa::finder
