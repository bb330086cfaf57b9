// vexa_assetgen <source folder> <output folder>
// Writes <output>/<program>.txt, the asset tables of a program, for every
// <program>.tables list in the source folder, from the readable sources: that
// list, glyphs.txt and one text-art file per picture.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/gen/asset_sources.h"
#include "tools/gen/table_writer.h"

namespace {

using vexa::TableEntry;

// Glyph cells keep their eighth column set in all four planes; pictures leave
// the bits beyond their width clear.
constexpr int kGlyphPadding = 15;
constexpr int kPicturePadding = 0;

std::string ProgramTables(const std::filesystem::path& sources, const std::string& program) {
  const auto designs = vexa::ReadGlyphDesigns(sources / "glyphs.txt");
  std::string text;
  for (const TableEntry& entry : vexa::ReadTableList(sources / (program + ".tables"))) {
    if (entry.kind == TableEntry::Kind::kGlyph) {
      auto design = designs.find(entry.name);
      if (design == designs.end()) {
        throw std::runtime_error(program + ".tables: no design for glyph \"" + entry.name + "\"");
      }
      text += vexa::FormatAssetTable(
          vexa::EncodeImageBlock(vexa::GlyphGrid(design->second), kGlyphPadding));
    } else {
      const auto picture = vexa::ReadTextArt(sources / (entry.name + ".txt"));
      text += vexa::FormatAssetTable(vexa::EncodeImageBlock(picture, kPicturePadding));
    }
  }
  return text;
}

// The programs that have a table list in the source folder, in name order.
std::vector<std::string> ProgramsWithTables(const std::filesystem::path& sources) {
  std::vector<std::string> programs;
  for (const auto& entry : std::filesystem::directory_iterator(sources)) {
    if (entry.path().extension() == ".tables") programs.push_back(entry.path().stem().string());
  }
  if (programs.empty()) throw std::runtime_error(sources.string() + ": no .tables lists");
  std::sort(programs.begin(), programs.end());
  return programs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source folder> <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path sources = argv[1];
  const std::filesystem::path output = argv[2];
  try {
    std::filesystem::create_directories(output);
    for (const std::string& program : ProgramsWithTables(sources)) {
      const std::string text = ProgramTables(sources, program);
      const auto file = output / (program + ".txt");
      std::ofstream out(file, std::ios::binary);
      out << text;
      if (!out.flush()) throw std::runtime_error(file.string() + ": cannot be written");
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vexa_assetgen: %s\n", failure.what());
    return 1;
  }
  return 0;
}
