// vexa_assetpictures <output folder>
// Draws every picture of the finder's asset tables and its font through the display
// services, as a program would, and writes each at 4x as PNG: panel.png (in the
// blues the title fades it up to), panel_default.png, i286.png, i386.png, i486.png
// (default colours) and font.png (the finder's white lettering on dark blue).
//
// vexa_assetpictures --icons <output folder> <size>...
// The programs' icon, vexa-<size>.png for each size: the emblem (panel, in the
// title's blues) enlarged by the largest whole factor that fits and centred on a
// transparent square, or, for a size smaller than the emblem, averaged down.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_tables.h"
#include "host/png_writer.h"
#include "kit/asset_table.h"
#include "kit/color_register.h"
#include "kit/image_decode.h"
#include "machine/failure.h"
#include "machine/render.h"
#include "machine/services.h"

namespace vexa {
namespace {

constexpr int kScale = 4;
constexpr int kFontGlyphs = 43;
constexpr int kGlyphWords = 22;
constexpr int kGlyphPitch = 6;  // the text engine's: neighbouring cells share a column
constexpr int kGlyphHeight = 10;
constexpr int kFontMargin = 2;
constexpr int kLettersInFirstRow = 26;

struct Rectangle {
  int x, y, width, height;
};

// The rectangle of the screen as a person sees it, each pixel enlarged kScale times.
RgbImage ScreenPicture(const Rectangle& area) {
  RgbImage screen;
  RenderScreen(SettledMachine(), screen);
  RgbImage picture{area.width * kScale, area.height * kScale, {}};
  picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height) * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::size_t from =
          static_cast<std::size_t>((area.y + y / kScale) * screen.width + area.x + x / kScale) * 3;
      picture.pixels.insert(picture.pixels.end(), &screen.pixels[from], &screen.pixels[from + 3]);
    }
  }
  return picture;
}

void WritePicture(const std::filesystem::path& file, const ImageBlock& block) {
  ClearScreen();
  PutImage(0, 0, block, kPutReplace);
  WritePng(file, ScreenPicture({0, 0, ImageWidth(block), ImageHeight(block)}));
}

// The glyphs as the text engine sets them, 6 pixels apart: the letters on one row,
// the signs and digits under them, on paper with a small margin.
void WriteFont(const std::filesystem::path& file, const std::vector<ImageBlock>& glyphs) {
  ClearScreen();
  SetColorRegister(6, 0, 0, 41);
  SetColorRegister(14, 63, 63, 63);
  const Rectangle area{0, 0, 2 * kFontMargin + kLettersInFirstRow * kGlyphPitch + 1,
                       2 * kFontMargin + 2 * kGlyphHeight + 1};
  FillBox(area.x, area.y, area.x + area.width - 1, area.y + area.height - 1, 6);
  for (int i = 0; i < kFontGlyphs; ++i) {
    const int row = i < kLettersInFirstRow ? 0 : 1;
    const int column = row == 0 ? i : i - kLettersInFirstRow;
    PutImage(kFontMargin + column * kGlyphPitch, kFontMargin + row * (kGlyphHeight + 1),
             glyphs[static_cast<std::size_t>(i)], kPutReplace);
  }
  WritePng(file, ScreenPicture(area));
  RestoreDefaultColors();
}

// The emblem on a transparent square of `size` pixels, RGBA.
std::vector<std::uint8_t> Icon(const RgbImage& emblem, int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size) * 4, 0);
  const auto at = [](int width, int x, int y, int channels) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(channels);
  };
  const int side = emblem.width;
  if (size >= side) {
    const int factor = size / side;
    const int margin = (size - factor * side) / 2;
    for (int y = 0; y < factor * side; ++y) {
      for (int x = 0; x < factor * side; ++x) {
        const std::size_t from = at(side, x / factor, y / factor, 3);
        const std::size_t to = at(size, margin + x, margin + y, 4);
        for (std::size_t c = 0; c < 3; ++c) rgba[to + c] = emblem.pixels[from + c];
        rgba[to + 3] = 255;
      }
    }
    return rgba;
  }
  // Each icon pixel is the mean of the emblem's area under it: the emblem's pixel i
  // covers [i size, (i + 1) size) and the icon's o covers [o side, (o + 1) side).
  const auto overlap = [&](int i, int o) {
    return std::max(0, std::min((i + 1) * size, (o + 1) * side) - std::max(i * size, o * side));
  };
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      long sum[3] = {0, 0, 0};
      long total = 0;
      for (int y = oy * side / size; y < side && y * size < (oy + 1) * side; ++y) {
        for (int x = ox * side / size; x < side && x * size < (ox + 1) * side; ++x) {
          const long weight = static_cast<long>(overlap(x, ox)) * overlap(y, oy);
          const std::size_t from = at(side, x, y, 3);
          for (std::size_t c = 0; c < 3; ++c) sum[c] += weight * emblem.pixels[from + c];
          total += weight;
        }
      }
      const std::size_t to = at(size, ox, oy, 4);
      for (std::size_t c = 0; c < 3; ++c) {
        rgba[to + c] = static_cast<std::uint8_t>((sum[c] + total / 2) / total);
      }
      rgba[to + 3] = 255;
    }
  }
  return rgba;
}

void WriteIcons(const std::filesystem::path& folder, const std::vector<int>& sizes) {
  std::filesystem::create_directories(folder);
  UseAssetTables(VexwinAssetTables());
  for (int i = 0; i < kFontGlyphs; ++i) ReadAssetTable(kGlyphWords);
  const ImageBlock panel = ReadAssetTable(ImageWordCount(100, 100));
  SetGraphicsMode();
  SetColorRegister(kPanelLightBevel, 0, 0, 60);
  SetColorRegister(kPanelFace, 0, 0, 30);
  SetColorRegister(kPanelDarkBevel, 0, 0, 15);
  ClearScreen();
  PutImage(0, 0, panel, kPutReplace);
  RgbImage screen;
  RenderScreen(SettledMachine(), screen);
  RgbImage emblem{ImageWidth(panel), ImageHeight(panel), {}};
  for (int y = 0; y < emblem.height; ++y) {
    const auto row = screen.pixels.begin() +
                     static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y * screen.width) * 3);
    emblem.pixels.insert(emblem.pixels.end(), row, row + emblem.width * 3);
  }
  for (const int size : sizes) {
    WritePngWithAlpha(folder / ("vexa-" + std::to_string(size) + ".png"), size, size,
                      Icon(emblem, size));
  }
}

void WriteAllPictures(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  UseAssetTables(VexwinAssetTables());
  std::vector<ImageBlock> glyphs;
  for (int i = 0; i < kFontGlyphs; ++i) glyphs.push_back(ReadAssetTable(kGlyphWords));
  const ImageBlock panel = ReadAssetTable(ImageWordCount(100, 100));
  const ImageBlock chips[] = {ReadAssetTable(ImageWordCount(50, 50)),
                              ReadAssetTable(ImageWordCount(50, 50)),
                              ReadAssetTable(ImageWordCount(50, 50))};

  SetGraphicsMode();
  WritePicture(folder / "panel_default.png", panel);
  // The panel as the title sequence leaves it after its fade-in.
  SetColorRegister(kPanelLightBevel, 0, 0, 60);
  SetColorRegister(kPanelFace, 0, 0, 30);
  SetColorRegister(kPanelDarkBevel, 0, 0, 15);
  WritePicture(folder / "panel.png", panel);
  RestoreDefaultColors();
  const char* const chipNames[] = {"i286.png", "i386.png", "i486.png"};
  for (int i = 0; i < 3; ++i) WritePicture(folder / chipNames[i], chips[i]);
  WriteFont(folder / "font.png", glyphs);
}

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
  const bool icons = argc >= 4 && std::string(argv[1]) == "--icons";
  if (argc != 2 && !icons) {
    std::fprintf(stderr, "usage: %s <output folder>\n       %s --icons <output folder> <size>...\n",
                 argv[0], argv[0]);
    return 2;
  }
  try {
    if (icons) {
      std::vector<int> sizes;
      for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
          std::fprintf(stderr, "vexa_assetpictures: bad icon size %s\n", argv[i]);
          return 2;
        }
        sizes.push_back(size);
      }
      vexa::WriteIcons(argv[2], sizes);
    } else {
      vexa::WriteAllPictures(argv[1]);
    }
  } catch (const vexa::Refusal& refusal) {
    std::fprintf(stderr, "vexa_assetpictures: %s\n", refusal.what());
    return 1;
  } catch (const std::filesystem::filesystem_error& failure) {
    std::fprintf(stderr, "vexa_assetpictures: %s\n", failure.what());
    return 1;
  }
  return 0;
}
