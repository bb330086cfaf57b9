/*
 * Works on strings and numbers alone, so a result depends only on the arguments. ShowMainScreen
 * sends a typed line through ReadInputItem, UpperCased and IsQuitQuery in that order, and the
 * search and print passes judge lines by their match position.
 */
#include "finder/finder_rules.h"

#include <algorithm>

namespace vexa::finder {
namespace {

// Must equal the spacing of the three mark rows, because CommandLoop tests them for equality: from
// 84 up gives 74, while 64 would give 54 and is held at 64.
constexpr int kMarkStep = 10;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::size_t SkipBlanks(std::string_view line, std::size_t from) {
  while (from < line.size() && IsBlank(line[from])) ++from;
  return from;
}

}  // namespace

std::size_t FirstOccurrence(std::string_view line, std::string_view query) {
  // Without this test the empty query would be found at position 1 of an empty line.
  if (line.empty()) return 0;
  const std::size_t found = line.find(query);
  // Adding 1 leaves 0 free to mean no match: "BAN" in "ALBANY" is at index 2 and gives 3.
  return found == std::string_view::npos ? 0 : found + 1;
}

bool IsListedAt(std::size_t firstOccurrence) {
  return firstOccurrence >= 1;
}

bool IsPrintedAt(std::size_t firstOccurrence) {
  return firstOccurrence >= 2;
}

bool IsListed(std::string_view line, std::string_view query) {
  return IsListedAt(FirstOccurrence(line, query));
}

bool IsPrinted(std::string_view line, std::string_view query) {
  return IsPrintedAt(FirstOccurrence(line, query));
}

std::optional<std::string> ReadInputItem(std::string_view line) {
  std::size_t position = SkipBlanks(line, 0);
  std::string_view item;
  if (position < line.size() && line[position] == '"') {
    const std::size_t start = position + 1;
    const std::size_t closing = line.find('"', start);
    if (closing == std::string_view::npos) {
      item = line.substr(start);
      position = line.size();
    } else {
      item = line.substr(start, closing - start);
      position = closing + 1;
    }
  } else {
    const std::size_t comma = std::min(line.find(',', position), line.size());
    item = line.substr(position, comma - position);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    position = comma;
  }
  // An unquoted item leaves position on its comma, which is no blank, so "NY, X" stops at 2 of 5
  // and is refused; a lone trailing comma is refused too.
  if (SkipBlanks(line, position) != line.size()) return std::nullopt;
  return std::string(item);
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool IsQuitQuery(std::string_view query) {
  return query == "QUIT";
}

int MovedMarkRow(int row, MarkMove move) {
  if (move == MarkMove::kUp) return std::max(row - kMarkStep, kMarkPrint);
  return std::min(row + kMarkStep, kMarkNewSearch);
}

bool SkipsTitle(std::string_view commandLine) {
  return commandLine.find("/NOINTRO") != std::string_view::npos;
}

}  // namespace vexa::finder
