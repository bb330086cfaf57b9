/*
 * Turns a FinderRun into one scripted run of the program, and its snapshots back into text and
 * yes-or-no answers a test can compare. Key groups become a script and the data file is written to
 * a new folder before the run starts. Afterwards ReadLettering matches screen cells against glyph
 * pictures, which Pictures reads once from the asset tables and keeps.
 */
#include "tests/finder/finder_scenario.h"

#include <algorithm>
#include <fstream>

#include "assets/asset_tables.h"
#include "kit/asset_table.h"
#include "kit/image_decode.h"

namespace vexa::finder_test {
namespace {

// Stated here on its own rather than taken from the program, so that a program
// reading its glyphs in a different order is caught.
constexpr std::string_view kStoredGlyphOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!.?,- \\1234567890";
constexpr int kGlyphWidth = 7;
constexpr int kGlyphHeight = 10;
// One less than the width, so neighbouring cells share a column: a cell at x 8 covers 8 to 14, and
// the next starts at 14.
constexpr int kGlyphPitch = 6;

FinderPictures ReadPictures() {
  UseAssetTables(VexwinAssetTables());
  FinderPictures pictures;
  // ReadAssetTable is given a length, not a name, so the order of calls decides which picture each
  // gets: 43 glyphs, the panel, then the three chips.
  for (const char c : kStoredGlyphOrder) pictures.glyphs.emplace_back(c, ReadAssetTable(22));
  pictures.panel = ReadAssetTable(2602);
  pictures.i286 = ReadAssetTable(702);
  pictures.i386 = ReadAssetTable(702);
  pictures.i486 = ReadAssetTable(702);
  return pictures;
}

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes reach up to U+FFFF, the highest code point to pass in. U+2588 becomes E2 96 88.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

std::string Keys(const std::vector<std::string>& groups) {
  std::string script;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) script += "{wait}";
    script += groups[i];
  }
  return script;
}

std::string Typed(std::string_view text) {
  std::string keys;
  for (const char c : text) {
    keys += c;
    if (c == '{') keys += '{';
  }
  return keys;
}

std::vector<std::string> SearchGroups(std::string_view query) {
  return {"", "", Typed(query) + "{Enter}", ""};
}

ScenarioResult RunVexwin(const FinderRun& run) {
  test::Scenario scenario;
  scenario.program = VEXWIN_PATH;
  scenario.arguments = run.arguments;
  scenario.keys = Keys(run.groups);
  scenario.maxSpeed = run.maxSpeed;
  scenario.printer = run.printer;
  scenario.workingDirectory = test::MakeTemporaryFolder("vexwin-data");
  if (run.dataFileName) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the program runs.
    std::ofstream(scenario.workingDirectory / *run.dataFileName, std::ios::binary) << run.dataFile;
  }
  return test::RunScenario(scenario);
}

const FinderPictures& Pictures() {
  static const FinderPictures pictures = ReadPictures();
  return pictures;
}

std::string ReadLettering(const Snapshot& snapshot, int top, int left) {
  std::string text;
  // With left 2 the cells start at x 8, 14 and so on to 632, at most 105 characters.
  for (int x = left + kGlyphPitch; x + kGlyphWidth <= 640; x += kGlyphPitch) {
    const auto cellHolds = [&](const ImageBlock& glyph) {
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int dx = 0; dx < kGlyphWidth; ++dx) {
          if (snapshot.Pixel(x + dx, top + y) != ImagePixel(glyph, dx, y)) return false;
        }
      }
      return true;
    };
    const auto& glyphs = Pictures().glyphs;
    const auto found = std::find_if(glyphs.begin(), glyphs.end(),
                                    [&](const auto& glyph) { return cellHolds(glyph.second); });
    if (found == glyphs.end()) break;
    text += found->first;
  }
  return text;
}

bool PictureAt(const Snapshot& snapshot, const ImageBlock& block, int x, int y) {
  for (int row = 0; row < ImageHeight(block); ++row) {
    for (int column = 0; column < ImageWidth(block); ++column) {
      if (snapshot.Pixel(x + column, y + row) != ImagePixel(block, column, row)) return false;
    }
  }
  return true;
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string TextRow(std::u32string_view text) {
  std::string row;
  for (const char32_t c : text) row += Utf8(c);
  // Pads by characters, not UTF-8 bytes. The text must not exceed 80 characters, since the
  // subtraction is unsigned.
  row.append(80 - text.size(), ' ');
  return row;
}

std::vector<const Snapshot*> CommandWaits(const ScenarioResult& result) {
  return result.Events("waitkeytrap");
}

}  // namespace vexa::finder_test
