/*
 * Turns line-based text files into glyph designs, pixel grids and ordered table lists. Each reader
 * opens its own SourceLines, takes content lines from it and splits them into words with a string
 * stream. The first fault throws, so a caller gets a complete result or none. Pixel rows are the
 * exception to the word splitting: they are taken raw, character by character, once the header
 * lines have set the size and legend. GlyphGrid reads no file and only spreads a design's bits
 * over a cell.
 */
#include "tools/gen/asset_sources.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace vexa {
namespace {

// The lines of a source file, read one by one with the position kept for messages.
class SourceLines {
 public:
  explicit SourceLines(const std::filesystem::path& file) : file_(file), in_(file) {
    if (!in_) throw std::runtime_error(file.string() + ": cannot be read");
  }

  // The next line that is not a comment or blank; false at the end of the file.
  bool NextContent(std::string& line) {
    // Skipped lines also pass through Next, so the line count stays right. Only a # in the first
    // column marks a comment, and a line of blanks alone counts as content, which the readers
    // refuse for its missing first word.
    while (Next(line)) {
      if (!line.empty() && line[0] != '#') return true;
    }
    return false;
  }

  // The next line as it stands; false at the end of the file.
  bool Next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++number_;
    // Files with CRLF line ends would otherwise have pixel rows one character too long and blank
    // lines that are not empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw std::runtime_error(file_.string() + ":" + std::to_string(number_) + ": " + message);
  }

 private:
  std::filesystem::path file_;
  std::ifstream in_;
  int number_ = 0;
};

int ReadInt(std::istringstream& words, const SourceLines& lines, int low, int high,
            const char* what) {
  int value = 0;
  // Extraction stops at the first character that cannot belong to the number, so "12x" yields 12
  // and leaves "x" for the next read or ExpectLineEnd to refuse. A number too large for int fails
  // the extraction and is refused too.
  if (!(words >> value) || value < low || value > high) {
    lines.Fail(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
               std::to_string(high));
  }
  return value;
}

void ExpectLineEnd(std::istringstream& words, const SourceLines& lines) {
  std::string rest;
  if (words >> rest) lines.Fail("unexpected \"" + rest + "\"");
}

}  // namespace

std::map<std::string, GlyphDesign> ReadGlyphDesigns(const std::filesystem::path& file) {
  SourceLines lines(file);
  std::map<std::string, GlyphDesign> designs;
  std::string line;
  while (lines.NextContent(line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name.size() != 1 && name != "space") {
      lines.Fail("a glyph name is one character or \"space\", not \"" + name + "\"");
    }
    if (designs.contains(name)) lines.Fail("glyph \"" + name + "\" is designed twice");
    GlyphDesign design{};
    for (std::uint8_t& row : design) {
      std::string hex;
      std::size_t used = 0;
      unsigned long value = 0;
      if (words >> hex) {
        try {
          value = std::stoul(hex, &used, 16);
        } catch (const std::exception&) {
          used = 0;
        }
      }
      // A missing row leaves hex empty, and "1G" is parsed for one digit only, so both fail. The
      // limit 1F keeps the value within the five columns of a design.
      if (hex.size() != 2 || used != 2 || value > 0x1F) {
        lines.Fail("glyph \"" + name + "\" needs 8 rows of two hex digits from 00 to 1F");
      }
      row = static_cast<std::uint8_t>(value);
    }
    ExpectLineEnd(words, lines);
    designs[name] = design;
  }
  return designs;
}

PixelGrid GlyphGrid(const GlyphDesign& design) {
  PixelGrid grid{kGlyphWidth, kGlyphHeight,
                 std::vector<int>(kGlyphWidth * kGlyphHeight, kGlyphPaper)};
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 5; ++column) {
      // Row value 11 (binary 10001) inks x 1 and x 5. The offset of 1 leaves a border of paper one
      // pixel wide around the 5 x 8 design.
      if (design[static_cast<std::size_t>(row)] & (0x10 >> column))
        grid.At(1 + column, 1 + row) = kGlyphInk;
    }
  }
  return grid;
}

PixelGrid ReadTextArt(const std::filesystem::path& file) {
  SourceLines lines(file);
  PixelGrid grid;
  std::map<char, int> legend;
  std::string line;
  while (lines.NextContent(line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "size") {
      grid.width = ReadInt(words, lines, 1, 640, "a width");
      grid.height = ReadInt(words, lines, 1, 480, "a height");
      ExpectLineEnd(words, lines);
    } else if (keyword == "legend") {
      std::string character;
      words >> character;
      if (character.size() != 1) lines.Fail("a legend names one character");
      if (legend.contains(character[0])) lines.Fail("\"" + character + "\" is in the legend twice");
      legend[character[0]] = ReadInt(words, lines, 0, 15, "an attribute");
      ExpectLineEnd(words, lines);
    } else if (keyword == "pixels") {
      break;
    } else {
      lines.Fail("expected size, legend or pixels, not \"" + keyword + "\"");
    }
  }
  // Comparing the whole line catches both a file that ended before the keyword and a keyword with
  // anything after it.
  if (line != "pixels") lines.Fail("no pixels");
  // ReadInt lets no width below 1 through, so zero means that no size line was read.
  if (grid.width == 0) lines.Fail("the size must come before the pixels");
  for (int y = 0; y < grid.height; ++y) {
    // Next is used here instead of NextContent because a row may begin with #, which is then a
    // legend character and not a comment.
    if (!lines.Next(line)) lines.Fail("pixel row " + std::to_string(y + 1) + " is missing");
    if (static_cast<int>(line.size()) != grid.width) {
      lines.Fail("a pixel row holds " + std::to_string(grid.width) + " characters, not " +
                 std::to_string(line.size()));
    }
    for (char character : line) {
      auto entry = legend.find(character);
      if (entry == legend.end())
        lines.Fail(std::string("\"") + character + "\" is not in the legend");
      // Attributes are appended row by row from the top, so pixel (x, y) ends up at index y *
      // width + x.
      grid.attributes.push_back(entry->second);
    }
  }
  // Empty lines may follow the picture, but a comment may not. An extra pixel row is caught here.
  while (lines.Next(line)) {
    if (!line.empty()) lines.Fail("text after the last pixel row");
  }
  return grid;
}

std::vector<TableEntry> ReadTableList(const std::filesystem::path& file) {
  SourceLines lines(file);
  std::vector<TableEntry> entries;
  std::string line;
  while (lines.NextContent(line)) {
    std::istringstream words(line);
    std::string keyword;
    std::string name;
    words >> keyword;
    // One line can add several entries: "glyphs A B" followed by "picture p" gives A, B, p in that
    // order. Names are not checked against any design or picture, and repeats are kept.
    if (keyword == "glyphs") {
      while (words >> name) entries.push_back({TableEntry::Kind::kGlyph, name});
    } else if (keyword == "picture") {
      if (!(words >> name)) lines.Fail("a picture needs a name");
      ExpectLineEnd(words, lines);
      entries.push_back({TableEntry::Kind::kPicture, name});
    } else {
      lines.Fail("expected glyphs or picture, not \"" + keyword + "\"");
    }
  }
  return entries;
}

}  // namespace vexa
