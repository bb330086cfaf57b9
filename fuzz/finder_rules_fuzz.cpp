// The finder's input-item parser and search rule against models written out here
// on their own, for any typed line and any query.
//
// An input item: blanks (space, tab, line feed) before it are skipped; an item
// starting with a quote runs to the next quote or the line's end; any other runs
// to the first comma or the line's end, less the spaces at its end; after it only
// blanks may come, or the line is refused (so an unquoted item with a comma after
// it is refused). The search rule: a query occurs in a line when its bytes are
// found there, at the first position they are found (from 1); never in an empty
// line; the empty query at position 1 of any other. A line is listed when the
// query occurs in it, and printed when it occurs from position 2 on.
//
// The input: byte 0 modulo 16 is the length of the query that follows it; the
// rest is the line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "finder/finder_rules.h"
#include "fuzz/fuzz_check.h"

namespace {

using vexa::fuzz::Disagree;
using vexa::fuzz::Shown;

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::optional<std::string> ModelItem(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  std::string item;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) item += line[i];
    if (i < line.size()) ++i;  // the closing quote
  } else {
    for (; i < line.size() && line[i] != ','; ++i) item += line[i];
    while (!item.empty() && item.back() == ' ') item.pop_back();
  }
  for (; i < line.size(); ++i) {
    if (!Blank(line[i])) return std::nullopt;
  }
  return item;
}

std::size_t ModelOccurrence(const std::string& line, const std::string& query) {
  if (line.empty()) return 0;
  for (std::size_t start = 0; start + query.size() <= line.size(); ++start) {
    if (line.compare(start, query.size(), query) == 0) return start + 1;
  }
  return 0;
}

std::string ModelUpper(const std::string& text) {
  std::string upper;
  for (const char c : text) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return upper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t queryLength = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string query(reinterpret_cast<const char*>(data + 1), queryLength);
  const std::string line(reinterpret_cast<const char*>(data + 1 + queryLength),
                         size - 1 - queryLength);
  const std::string shown = "line \"" + Shown(line) + "\", query \"" + Shown(query) + "\"";

  const std::size_t want = ModelOccurrence(line, query);
  if (vexa::finder::FirstOccurrence(line, query) != want) {
    Disagree(shown + ": first occurrence " +
             std::to_string(vexa::finder::FirstOccurrence(line, query)) + ", not " +
             std::to_string(want));
  }
  if (vexa::finder::IsListed(line, query) != (want >= 1) ||
      vexa::finder::IsListedAt(want) != (want >= 1)) {
    Disagree(shown + ": listed");
  }
  if (vexa::finder::IsPrinted(line, query) != (want >= 2) ||
      vexa::finder::IsPrintedAt(want) != (want >= 2)) {
    Disagree(shown + ": printed");
  }

  if (vexa::finder::ReadInputItem(line) != ModelItem(line)) {
    Disagree("line \"" + Shown(line) + "\": item \"" +
             Shown(vexa::finder::ReadInputItem(line).value_or("(refused)")) + "\", not \"" +
             Shown(ModelItem(line).value_or("(refused)")) + "\"");
  }
  if (vexa::finder::UpperCased(line) != ModelUpper(line)) Disagree(shown + ": upper case");
  return 0;
}
