/*
 * Plays a string of bytes as a script of lettering, drawing, image copying and mode changes, and
 * checks what the machine's text layer says is on the screen against a plain model. The script
 * runs twice, one run after the other on the one global machine, which is rebuilt and refilled
 * with the same pixels before each. The first run letters through the character images given to
 * the layer; the second puts each image itself and has the model drop cells whose ink a drawing
 * changed. Both runs must draw the same values from the bytes in the same order, or their looks no
 * longer correspond. The looks are then compared one by one as text.
 */
#include "tests/support/text_layer_differential.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <tuple>

#include "machine/cp437.h"
#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/lettering.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "machine/text_layer.h"
#include "tests/support/byte_source.h"

namespace vexa::test {
namespace {

constexpr int kGlyphWidth = 7;
constexpr int kGlyphHeight = 10;
// Paper has bit 3 clear and ink 12 to 14 has it set, so the two never share an attribute.
constexpr int kPaper = 6;

// Glyph c: paper all round, and ink (attributes 12 to 14) in rows 1 to 1 + c % 8
// from column 1 + c % 3 to column 5, so each character's ink box is its own.
PixelBox GlyphInk(int c) {
  // For c = 65 the box is columns 3 to 5 and rows 1 to 2. The deepest box ends at row 8, so the
  // outer rows and columns stay paper.
  return {1 + c % 3, 1, 5, 1 + c % 8};
}

// An image block is width and height, then for each row one byte for each of the four planes. One
// byte is enough only while a glyph is at most 8 pixels wide.
ImageBlock GlyphBlock(int c) {
  ImageBlock block;
  block.words = {static_cast<std::uint16_t>(kGlyphWidth), static_cast<std::uint16_t>(kGlyphHeight)};
  const PixelBox ink = GlyphInk(c);
  for (int y = 0; y < kGlyphHeight; ++y) {
    std::array<std::uint8_t, 4> planes{};
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool inked = x >= ink.left && x <= ink.right && y >= ink.top && y <= ink.bottom;
      const int attribute = inked ? 12 + (c + x + y) % 3 : kPaper;
      for (int plane = 0; plane < 4; ++plane) {
        // The leftmost pixel is the top bit. Attribute 12 at x = 1 sets 0x40 in planes 2 and 3.
        if (attribute & (1 << plane)) planes[plane] |= static_cast<std::uint8_t>(0x80 >> x);
      }
    }
    // The lower plane of each pair goes in the low byte of the word.
    block.words.push_back(static_cast<std::uint16_t>(planes[0] | planes[1] << 8));
    block.words.push_back(static_cast<std::uint16_t>(planes[2] | planes[3] << 8));
  }
  return block;
}

// The characters a script letters; the last three have no image.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.,?:\xC1";
// Counts on the characters without an image standing last: 43 characters, of which the first 40
// have one. A new character with an image belongs before the question mark.
constexpr std::size_t kWithImages = kAlphabet.size() - 3;

bool HasImage(unsigned char c) {
  return kAlphabet.substr(0, kWithImages).find(static_cast<char>(c)) != std::string_view::npos;
}

// A null entry in images marks a character without an image; blocks has a glyph for every code all
// the same, so that a script can put any of the 256.
struct Face {
  std::array<ImageBlock, 256> blocks;
  CharacterImages images{};
};

const Face& TheFace() {
  static const Face face = [] {
    Face f;
    for (int c = 0; c < 256; ++c) {
      const auto code = static_cast<unsigned char>(c);
      f.blocks[code] = GlyphBlock(c);
      if (HasImage(code)) f.images[code] = &f.blocks[code];
    }
    return f;
  }();
  return face;
}

// Edges are inclusive: a box ending at column 10 meets one starting at column 10, but not one
// starting at 11.
bool Meet(const PixelBox& a, const PixelBox& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

PixelBox Moved(const PixelBox& box, int dx, int dy) {
  return {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

// The model's cells, kept from what lettering says and what the pixels do.
struct ModelCell {
  // Index counts from 1, so a grid's left lies one pitch before its first cell: left 2 and pitch 6
  // put index 1 at x = 8.
  LetterGrid grid;
  int index = 0;
  std::uint8_t character = 0;
  PixelBox ink;

  int X() const { return grid.left + grid.pitch * index; }
};

// Holds at most one cell for each pair of grid and index; both Letter and Place erase the old one
// before adding.
class Model {
 public:
  // A new cell replaces its own place on its grid and the cells of other grids
  // whose ink its box meets.
  void Letter(const LetterGrid& grid, int index, std::uint8_t character, const PixelBox& ink) {
    const int x = grid.left + grid.pitch * index;
    const PixelBox box{x, grid.top, x + grid.width - 1, grid.top + grid.height - 1};
    // Cells on the same grid are matched by index alone, so neighbours stay even though 7-wide
    // boxes at pitch 6 overlap by a column. On other grids it is the old cell's ink that counts,
    // not its paper.
    std::erase_if(cells_, [&](const ModelCell& cell) {
      return cell.grid == grid ? cell.index == index : Meet(cell.ink, box);
    });
    // The ink comes in relative to the cell and is kept in screen coordinates, which RemoveChanged
    // needs.
    cells_.push_back({grid, index, character, Moved(ink, x, grid.top)});
  }
  // The cells any of whose ink pixels changed.
  void RemoveChanged(const std::vector<std::uint8_t>& before,
                     const std::vector<std::uint8_t>& after) {
    // Compares attributes over the whole ink box, so drawing over a cell with the attributes it
    // already has leaves it in place. The pixel index is not checked here: cells must lie on the
    // screen, which is why LetterPlainly leaves out those that do not.
    std::erase_if(cells_, [&](const ModelCell& cell) {
      for (int y = cell.ink.top; y <= cell.ink.bottom; ++y) {
        for (int x = cell.ink.left; x <= cell.ink.right; ++x) {
          const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
          if (before[at] != after[at]) return true;
        }
      }
      return false;
    });
  }
  std::vector<ModelCell> Captured(const PixelBox& area) const {
    std::vector<ModelCell> taken;
    for (const ModelCell& cell : cells_) {
      // The whole ink box has to be inside the area; the paper around it may be cut off.
      if (cell.ink.left < area.left || cell.ink.right > area.right || cell.ink.top < area.top ||
          cell.ink.bottom > area.bottom) {
        continue;
      }
      ModelCell moved = cell;
      // Grid and ink move together, relative to the area's corner. A grid left of 50 in an area
      // starting at 100 becomes -50, and placing it at 300 gives 250; index and pitch stay as they
      // were.
      moved.grid.left -= area.left;
      moved.grid.top -= area.top;
      moved.ink = Moved(cell.ink, -area.left, -area.top);
      taken.push_back(moved);
    }
    return taken;
  }
  void Place(const std::vector<ModelCell>& taken, int left, int top) {
    for (ModelCell cell : taken) {
      cell.grid.left += left;
      cell.grid.top += top;
      cell.ink = Moved(cell.ink, left, top);
      // An image put back where it came from changes no pixels, so its old cells are still here
      // and would otherwise be listed twice.
      std::erase_if(cells_, [&](const ModelCell& old) {
        return old.grid == cell.grid && old.index == cell.index;
      });
      cells_.push_back(cell);
    }
  }
  void Clear() { cells_.clear(); }

  std::vector<std::string> Look() const {
    std::vector<std::tuple<int, int, int>> seen;
    for (const ModelCell& cell : cells_) seen.emplace_back(cell.grid.top, cell.X(), cell.character);
    return Described(seen);
  }

  static std::vector<std::string> Described(std::vector<std::tuple<int, int, int>> seen) {
    // Sorts by row, then x, then character, so the order in which cells were lettered cannot make
    // two looks differ.
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> lines;
    for (const auto& [y, x, c] : seen) {
      lines.push_back(std::to_string(y) + " " + std::to_string(x) + " " + std::to_string(c));
    }
    return lines;
  }

 private:
  std::vector<ModelCell> cells_;
};

// The cells the machine's text layer holds.
std::vector<std::string> LayerLook() {
  std::vector<std::tuple<int, int, int>> seen;
  for (const LetteredRun& run : LetteredRuns(SettledMachine())) {
    for (std::size_t k = 0; k < run.text.size(); ++k) {
      // Splits a run into cells in the model's terms: character k stands k pitches after the run's
      // x. The cast keeps codes above 127 positive, so 0xC1 reads as 193.
      seen.emplace_back(run.y, run.x + run.pitch * static_cast<int>(k),
                        static_cast<std::uint8_t>(run.text[k]));
    }
  }
  return Model::Described(seen);
}

bool OnScreen(int x, int y, int width, int height) {
  return x >= 0 && y >= 0 && x + width <= kScreenWidth && y + height <= kScreenHeight;
}

bool Integral(float value) {
  // The size test also turns away infinities and NaN, and keeps the later casts to int in range.
  return std::fabs(value) < (1 << 20) && std::floor(value) == value;
}

PixelBox Blank(int width, int height) {
  // Stands in as the ink of a cell with none: the cell less a one-pixel border, so 7 by 10 gives
  // columns 1 to 5 and rows 1 to 8.
  return {1, 1, width - 2, height - 2};
}

// Lettering with PutImage, the model told of each cell: on the call's grid where
// the call's place is integral, else on a grid of the cell's own.
void LetterPlainly(Model& model, std::string_view text, float top, float left, float pitch) {
  const Face& face = TheFace();
  const float count = static_cast<float>(text.size());
  for (float i = 1; i <= count; i = i + 1) {
    const auto index = static_cast<int>(i);
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(index) - 1]);
    const float x = left + pitch * i;
    // A character without an image draws nothing but is still recorded below, with a blank box. If
    // PutImage refuses, the characters before this one are already in the model and this one is
    // not.
    if (face.images[c] != nullptr) PutImage(x, top, *face.images[c], kPutReplace);
    const int cellX = RoundHalfEven(x);
    const int cellY = RoundHalfEven(top);
    if (!OnScreen(cellX, cellY, kGlyphWidth, kGlyphHeight)) continue;
    const PixelBox ink = HasImage(c) ? GlyphInk(c) : Blank(kGlyphWidth, kGlyphHeight);
    if (Integral(top) && Integral(left) && Integral(pitch) && pitch >= 1) {
      model.Letter(
          {cellY, static_cast<int>(left), static_cast<int>(pitch), kGlyphWidth, kGlyphHeight},
          index, c, ink);
    } else {
      // Sets the grid's left so that index 1 falls on the rounded place. Left 2.25 and pitch 6 put
      // the first character at 8.25, rounded to 8; step 6 gives a grid left of 2, and 2 + 6 is 8
      // again.
      const int step = std::max(1, RoundHalfEven(pitch));
      model.Letter({cellY, cellX - step, step, kGlyphWidth, kGlyphHeight}, 1, c, ink);
    }
  }
}

// The ink of a character of the 8 x 16 font.
PixelBox FontInk(std::uint8_t c) {
  // Starts inside out, so the first set pixel defines the box and a glyph with no pixels is still
  // recognised by right < left.
  PixelBox ink{kCellWidth, kCellHeight, -1, -1};
  const std::uint8_t* glyph = VgaFont8x16().data() + c * kCellHeight;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      if (glyph[y] & (0x80 >> x)) {
        ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
               std::max(ink.bottom, y)};
      }
    }
  }
  return ink.right < ink.left ? Blank(kCellWidth, kCellHeight) : ink;
}

// PrintText from (row, column), the model told of each cell; rows up to 28 and
// short texts, so that the screen never scrolls.
void PrintPlainly(Model& model, std::string_view text, int row, int column) {
  LocateCursor(row, column);
  PrintText(text, false);
  for (const char c : text) {
    // Wraps before a character, not after one, so text ending in the last column does not move to
    // the next row.
    if (column > kTextColumns) {
      column = 1;
      ++row;
    }
    // Columns count from 1, so the grid starts one cell left of the screen: column 1 gives x = 0.
    const LetterGrid grid{(row - 1) * kCellHeight, -kCellWidth, kCellWidth, kCellWidth,
                          kCellHeight};
    const auto character = static_cast<std::uint8_t>(c);
    model.Letter(grid, column, character, FontInk(character));
    ++column;
  }
}

// Returns a copy, since the drawing to be compared changes the machine's own array.
std::vector<std::uint8_t> Pixels() {
  const auto& pixels = SettledMachine().graphics.pixels;
  return {pixels.begin(), pixels.end()};
}

void FreshMachine() {
  SetSpeed(Speed::kMax);
  SettleLettering();
  StopTextLog();
  TheMachine() = PoweredOnMachine();
  SetGraphicsMode();
  auto& pixels = TheMachine().graphics.pixels;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Neighbours in a row differ by 7 modulo 16 (0, 7, 14, 5, ...), so a shape drawn in one
    // attribute cannot match two adjacent background pixels.
    pixels[i] = static_cast<std::uint8_t>((i * 7 + i / kScreenWidth * 3) % 16);
  }
}

}  // namespace

// Returns one text for each look and each refusal, in script order. An empty script still gives
// the final look.
std::vector<std::string> RunTextLayerScript(const std::uint8_t* bytes, std::size_t size,
                                            bool model) {
  static constexpr float kTops[] = {452, 22, 100, 300, 200, 472, 0, 10.5f};
  static constexpr float kLefts[] = {2, 531, 50, 600, -6, 2.25f, 2, 100};
  static constexpr float kPitches[] = {6, 6, 7, 9, 3, 6, 6, 6.5f};
  const Face& face = TheFace();
  FreshMachine();
  // Only the layer's run gets the images; the model's run puts them one at a time in
  // LetterPlainly.
  if (!model) SetCharacterImages(face.images);
  Model cells;
  // A slot number ties together the pixels, the model's cells and the place of one GetImage.
  std::array<ImageBlock, 3> slots;
  std::array<std::vector<ModelCell>, 3> captured;
  std::array<PixelBox, 3> takenFrom{};
  std::vector<std::string> looks;
  auto look = [&] {
    std::vector<std::string> seen = model ? cells.Look() : LayerLook();
    std::string all;
    for (const std::string& line : seen) all += line + "\n";
    looks.push_back(all);
  };
  // A drawing of any kind: the model loses the cells whose ink it changed.
  auto draw = [&](auto drawing) {
    // Copies the screen only for the model; the layer's run has no use for the comparison.
    const std::vector<std::uint8_t> before = model ? Pixels() : std::vector<std::uint8_t>{};
    drawing();
    if (model) cells.RemoveChanged(before, Pixels());
  };
  ByteSource source(bytes, size);
  while (!source.Empty()) {
    try {
      switch (source.Below(16)) {
        case 0:
        case 1:
        case 2:
        case 3: {
          // The text may be empty. One value in three of the next draw allows the characters
          // without an image.
          std::string text(static_cast<std::size_t>(source.Below(40)), ' ');
          const int letters = source.Below(3) == 0 ? static_cast<int>(kAlphabet.size())
                                                   : static_cast<int>(kWithImages);
          for (char& c : text) c = kAlphabet[static_cast<std::size_t>(source.Below(letters))];
          // One byte picks all three: 200 gives top 452, left 531 and pitch 9, where a long text
          // runs off the right edge.
          const unsigned place = source.Next();
          const float top = kTops[place % 8];
          const float left = kLefts[place / 8 % 8];
          const float pitch = kPitches[place / 64];
          if (model) {
            LetterPlainly(cells, text, top, left, pitch);
          } else {
            PutCharacterImages(text, top, left, pitch);
          }
          break;
        }
        case 4:
        case 5:
          look();
          break;
        case 6: {
          // Each value is drawn in a statement of its own, because C++ leaves the order of
          // evaluating call arguments open and the bytes must be used in one fixed order.
          const int x = source.Below(640);
          const int y = source.Below(480);
          const int attribute = source.Below(16);
          const int width = source.Below(60);
          const int height = source.Below(20);
          draw([&] { FillBox(x, y, x + width, y + height, attribute); });
          break;
        }
        case 7: {
          const int x = source.Below(640);
          const int y = source.Below(480);
          const int attribute = source.Below(16);
          const int width = source.Below(120);
          const int height = source.Below(30);
          draw([&] { DrawBox(x, y, x + width, y + height, attribute); });
          break;
        }
        case 8: {
          // Ends range from -30 to 669 across and -20 to 499 down, so lines may start or finish
          // off the screen.
          const int x1 = source.Below(700) - 30;
          const int y1 = source.Below(520) - 20;
          const bool flat = source.Below(2) == 0;
          const int x2 = source.Below(700) - 30;
          const int y2 = flat ? y1 : source.Below(520) - 20;
          const int attribute = source.Below(16);
          draw([&] { DrawLine(x1, y1, x2, y2, attribute); });
          break;
        }
        case 9: {
          const int x = source.Below(640);
          const int y = source.Below(480);
          const int radius = source.Below(40);
          const int attribute = source.Below(16);
          draw([&] { DrawCircle(x, y, radius, attribute); });
          break;
        }
        case 10: {
          const auto slot = static_cast<std::size_t>(source.Below(3));
          const int x = source.Below(600);
          const int y = source.Below(460);
          const int width = 1 + source.Below(200);
          const int height = 1 + source.Below(60);
          slots[slot] = AllocateImage(ImageWordCount(width, height));
          GetImage(x, y, x + width - 1, y + height - 1, slots[slot]);
          takenFrom[slot] = {x, y, x + width - 1, y + height - 1};
          if (model) captured[slot] = cells.Captured(takenFrom[slot]);
          break;
        }
        case 11: {
          const auto slot = static_cast<std::size_t>(source.Below(3));
          // An empty slot falls back to a glyph without drawing a further value. The runs stay in
          // step because both fill the slots.
          const bool glyph = slots[slot].words.empty() || source.Below(4) == 0;
          const ImageBlock& block =
              glyph ? face.blocks[static_cast<std::size_t>(source.Below(256))] : slots[slot];
          const int mode = source.Below(3) == 0 ? source.Below(5) : kPutReplace;
          int x = source.Below(640);
          int y = source.Below(480);
          if (!glyph && source.Below(2) == 0) {
            // Put back where it was taken.
            x = takenFrom[slot].left;
            y = takenFrom[slot].top;
          }
          draw([&] { PutImage(x, y, block, mode); });
          // Comes after the drawing: RemoveChanged first drops what the image covered, and would
          // drop the newly placed cells too if they were added before it. Cells are carried over
          // only by a replacing put of a captured slot.
          if (model && !glyph && mode == kPutReplace) cells.Place(captured[slot], x, y);
          break;
        }
        case 12: {
          // Row 28 with at most 20 characters wraps no further than row 29.
          const int row = 1 + source.Below(28);
          const int column = 1 + source.Below(80);
          std::string text(static_cast<std::size_t>(1 + source.Below(20)), ' ');
          for (char& c : text)
            c = kAlphabet[static_cast<std::size_t>(
                source.Below(static_cast<int>(kAlphabet.size())))];
          if (model) {
            PrintPlainly(cells, text, row, column);
          } else {
            LocateCursor(row, column);
            PrintText(text, false);
          }
          break;
        }
        case 13:
          // Both ways of clearing lose every cell, so the look taken in text mode expects none.
          cells.Clear();
          if (source.Below(2) == 0) {
            ClearScreen();
          } else {
            SetTextMode();
            look();
            SetGraphicsMode();
          }
          break;
        case 14:
          SetSpeed(ChargesTime() ? Speed::kMax : Speed::kAuthentic);
          break;
        case 15:
          Pause(1);
          look();
          break;
      }
    } catch (const Refusal& refusal) {
      // The catch is inside the loop, so a refusal ends one step and the script goes on. Its text
      // is compared like a look, so both runs have to refuse at the same point with the same
      // words.
      looks.push_back(std::string("refused: ") + refusal.what());
    }
  }
  // Compares the end state even when the script never asked for a look.
  look();
  // The script may have left the speed at authentic.
  SetSpeed(Speed::kMax);
  return looks;
}

// An empty result means the runs agree; otherwise it describes the first look that differs,
// counted from 1.
std::string TextLayerDifference(const std::uint8_t* bytes, std::size_t size) {
  const std::vector<std::string> layer = RunTextLayerScript(bytes, size, false);
  const std::vector<std::string> model = RunTextLayerScript(bytes, size, true);
  for (std::size_t i = 0; i < std::min(layer.size(), model.size()); ++i) {
    if (layer[i] != model[i]) {
      return "look " + std::to_string(i + 1) + ": the text layer holds\n" + layer[i] +
             "the model\n" + model[i];
    }
  }
  // Reached only when all the looks the runs have in common are equal, so one run merely has more.
  if (layer.size() != model.size()) {
    return "the text layer was looked at " + std::to_string(layer.size()) + " times, the model " +
           std::to_string(model.size());
  }
  return {};
}

}  // namespace vexa::test
