// The program's asset tables and the one read position in them. An item is "&H"
// and four upper-case hexadecimal digits; items are separated by commas and lines
// end in CR LF or LF. Anything else, or reading past the end, is a program error.
#include "kit/asset_table.h"

#include <cstddef>
#include <string>

#include "machine/services.h"

namespace vexa {
namespace {

constexpr std::string_view kItemPrefix = "&H";
constexpr std::size_t kItemDigits = 4;
constexpr std::size_t kShownItemLength = 16;  // of a malformed item, in the message

struct AssetReader {
  std::string text;
  std::size_t position = 0;  // at the next item
  int line = 1;              // of the next item, for messages
  int item = 1;              // within its line
  long wordsRead = 0;
};

AssetReader& TheAssetReader() {
  static AssetReader reader;
  return reader;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Where(const AssetReader& reader) {
  return "asset tables, line " + std::to_string(reader.line) + " item " +
         std::to_string(reader.item);
}

// The first bytes of a malformed item for a message: printable ones as they are,
// the others as \xNN, so a message never carries a control or NUL byte.
std::string ShownItem(std::string_view item) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : item.substr(0, kShownItemLength)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    }
  }
  return shown;
}

// The word an item stands for, or refuses the item.
std::uint16_t ParseItem(const AssetReader& reader, std::string_view item) {
  bool wellFormed =
      item.size() == kItemPrefix.size() + kItemDigits && item.starts_with(kItemPrefix);
  unsigned value = 0;
  for (std::size_t i = kItemPrefix.size(); wellFormed && i < item.size(); ++i) {
    const int digit = HexDigitValue(item[i]);
    if (digit < 0) {
      wellFormed = false;
    } else {
      value = value * 16 + static_cast<unsigned>(digit);
    }
  }
  if (!wellFormed) {
    Refuse(Where(reader) + ": malformed item \"" + ShownItem(item) +
           "\" (expected &H and four upper-case hexadecimal digits)");
  }
  return static_cast<std::uint16_t>(value);
}

// Moves past the separator after an item: a comma, a line end, or the end of the text.
void SkipSeparator(AssetReader& reader) {
  const std::string_view rest = std::string_view(reader.text).substr(reader.position);
  if (rest.empty()) return;
  if (rest.starts_with(',')) {
    reader.position += 1;
    reader.item += 1;
    return;
  }
  if (rest.starts_with('\n') || rest.starts_with("\r\n")) {
    reader.position += rest.starts_with('\n') ? 1U : 2U;
    reader.line += 1;
    reader.item = 1;
    return;
  }
  Refuse(Where(reader) + ": carriage return without line feed");
}

}  // namespace

void UseAssetTables(std::string_view text) {
  TheAssetReader() = AssetReader{.text = std::string(text)};
}

std::uint16_t ReadAssetWord() {
  AssetReader& reader = TheAssetReader();
  if (reader.position >= reader.text.size()) {
    Refuse("asset tables ran out after " + std::to_string(reader.wordsRead) + " words");
  }
  const std::string_view rest = std::string_view(reader.text).substr(reader.position);
  // The item runs to the next comma or line end (a plain loop: the items are short).
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ',' && rest[end] != '\r' && rest[end] != '\n') ++end;
  const std::string_view item = rest.substr(0, end);
  const std::uint16_t word = ParseItem(reader, item);
  reader.position += item.size();
  SkipSeparator(reader);
  reader.wordsRead += 1;
  return word;
}

ImageBlock ReadAssetTable(int wordCount) {
  ImageBlock block = AllocateImage(wordCount);
  for (std::uint16_t& word : block.words) word = ReadAssetWord();
  return block;
}

}  // namespace vexa
