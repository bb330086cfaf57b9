// The asset table reader against the table format, written out here on its own
// (the model): lines that end in CR LF or LF (the last may end the text instead),
// each of items separated by commas, an item being "&H" and four upper-case
// hexadecimal digits, the word they spell. Words are read in order; reading is
// refused at the first thing that is not so, naming the line and the item (from 1)
// where it is (and the item's first 16 bytes, the unprintable ones as \xNN), and
// past the last item ("ran out after N words").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "kit/asset_table.h"
#include "machine/failure.h"

namespace {

using vexa::fuzz::Disagree;
using vexa::fuzz::Shown;

struct ModelTables {
  std::vector<std::uint16_t> words;
  std::string refusal;  // after the words
};

std::optional<std::uint16_t> Word(std::string_view item) {
  if (item.size() != 6 || item[0] != '&' || item[1] != 'H') return std::nullopt;
  unsigned value = 0;
  for (const char c : item.substr(2)) {
    const std::string_view digits = "0123456789ABCDEF";
    const std::size_t digit = digits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

ModelTables Model(std::string_view text) {
  ModelTables tables;
  int line = 1;
  int item = 1;
  const auto where = [&] {
    return "asset tables, line " + std::to_string(line) + " item " + std::to_string(item);
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && text[end] != ',' && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view itemText = text.substr(at, end - at);
    const auto word = Word(itemText);
    if (!word) {
      tables.refusal = where() + ": malformed item \"" +
                       Shown(std::string(itemText.substr(0, 16))) +
                       "\" (expected &H and four upper-case hexadecimal digits)";
      return tables;
    }
    if (end < text.size() && text[end] == '\r' &&
        (end + 1 == text.size() || text[end + 1] != '\n')) {
      tables.refusal = where() + ": carriage return without line feed";
      return tables;
    }
    tables.words.push_back(*word);
    if (end == text.size()) break;
    if (text[end] == ',') {
      ++item;
      at = end + 1;
    } else {
      ++line;
      item = 1;
      at = end + (text[end] == '\r' ? 2 : 1);
    }
  }
  tables.refusal = "asset tables ran out after " + std::to_string(tables.words.size()) + " words";
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ModelTables want = Model(text);
  vexa::UseAssetTables(text);
  std::vector<std::uint16_t> words;
  std::string refusal;
  try {
    for (;;) {
      words.push_back(vexa::ReadAssetWord());
      if (words.size() > want.words.size()) break;
    }
  } catch (const vexa::Refusal& refused) {
    refusal = refused.what();
  }
  if (words != want.words) {
    Disagree("tables \"" + Shown(text) + "\": " + std::to_string(words.size()) +
             " words read, the format gives " + std::to_string(want.words.size()));
  }
  if (refusal != want.refusal) {
    Disagree("tables \"" + Shown(text) + "\": refused with \"" + Shown(refusal) +
             "\", the format says \"" + Shown(want.refusal) + "\"");
  }
  return 0;
}
