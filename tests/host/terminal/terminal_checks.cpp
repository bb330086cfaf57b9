/*
 * Compares what a terminal model holds with what a snapshot should look like, and gives the first
 * mismatch as text. PumpUntilShown repeats ShowsSnapshot as frames arrive; that compares character
 * cells directly, but for sixel and kitty images it first has an ImageCanvas decode and draw
 * whatever is new. The canvas remembers how far it has come in the model's image list, so one
 * canvas must stay with one terminal. Further helpers check that the terminal was given back as it
 * was found, and run a tmux server on a socket of its own.
 */
#include "tests/host/terminal/terminal_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/cp437.h"
#include "tests/host/terminal/image_tools.h"
#include "tests/support/scenario.h"

namespace vexa::test {

void ImageCanvas::Clear() {
  canvas_ = {width_, height_,
             std::vector<std::uint8_t>(
                 static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 0)};
}

// Whatever lies beyond the right or bottom edge is cut off. The left and top edges are not
// checked, so neither may be negative.
void ImageCanvas::Draw(const RgbImage& picture, int left, int top) {
  for (int y = 0; y < picture.height && top + y < height_; ++y) {
    for (int x = 0; x < picture.width && left + x < width_; ++x) {
      std::memcpy(&canvas_.pixels[static_cast<std::size_t>(((top + y) * width_ + left + x) * 3)],
                  &picture.pixels[static_cast<std::size_t>((y * picture.width + x) * 3)], 3);
    }
  }
}

// drawn_ is the index of the first image not yet drawn and clears_ the clear count the canvas
// stands at; both last from call to call, so only new images are decoded.
bool ImageCanvas::CatchUp(const TerminalModel& model, int cellWidth, int cellHeight) {
  const std::vector<ModelImage>& images = model.images;
  // An image still coming waits; of the kitty frames before it only the last
  // is drawn: each is whole.
  std::size_t complete = drawn_;
  while (complete < images.size() && images[complete].complete) ++complete;
  // `complete` stands for no kitty frame among the new images. With kitty images at 4 and 6 and
  // sixels at 5 and 7, image 4 is skipped and 5, 6 and 7 are drawn in order.
  std::size_t lastKitty = complete;
  for (std::size_t i = drawn_; i < complete; ++i) {
    if (images[i].kind == ModelImage::Kind::kKitty) lastKitty = i;
  }
  for (; drawn_ < complete; ++drawn_) {
    const ModelImage& image = images[drawn_];
    // This comes before the skip below, so a clear is carried out even when the kitty frame behind
    // it is not drawn.
    if (image.clearsBefore != clears_) {
      Clear();
      clears_ = image.clearsBefore;
    }
    if (image.kind == ModelImage::Kind::kKitty && drawn_ != lastKitty) continue;
    const std::optional<RgbImage> picture = image.kind == ModelImage::Kind::kSixel
                                                ? DecodeSixel(image.data)
                                                : DecodeKittyImage(image.data);
    if (!picture) {
      ADD_FAILURE() << "image " << drawn_ << " does not decode";
      // The failed image counts as done, or each later call would stop at it again.
      ++drawn_;
      return false;
    }
    Draw(*picture, (image.column - 1) * cellWidth, (image.row - 1) * cellHeight);
  }
  if (model.clears != clears_ && images.size() == drawn_) {
    // Cleared after the last image: nothing of the images is left.
    Clear();
    // Noting the count keeps the next call from clearing again for the same clear.
    clears_ = model.clears;
  }
  return true;
}

// Nothing is clipped here, so the rectangle must lie wholly inside the canvas.
RgbImage ImageCanvas::Crop(int left, int top, int width, int height) const {
  RgbImage out{width, height, {}};
  for (int y = top; y < top + height; ++y) {
    const auto* row = &canvas_.pixels[static_cast<std::size_t>((y * width_ + left) * 3)];
    out.pixels.insert(out.pixels.end(), row, row + width * 3);
  }
  return out;
}

// Gives three bytes for each pixel in row order, the layout Difference compares.
RgbImage RgbOf(const IndexedPicture& picture) {
  RgbImage image{picture.width, picture.height, {}};
  for (const std::uint8_t index : picture.pixels) {
    const Rgb& rgb = picture.palette[index];
    image.pixels.insert(image.pixels.end(), {rgb.red, rgb.green, rgb.blue});
  }
  return image;
}

namespace {

std::string At(int row, int column) {
  return std::to_string(row) + ", " + std::to_string(column);
}

std::string Hex(const std::optional<Rgb>& color) {
  if (!color) return "default";
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", color->red, color->green, color->blue);
  return text;
}

}  // namespace

namespace {

// Whether the glyph of `character` has lit and unlit pixels: a colour that no
// pixel of it shows cannot be told from the picture a snapshot has.
struct GlyphPixels {
  bool lit = false;
  bool unlit = false;
};

// A blank comes out with lit false and a full block with unlit false. The loader had to make up
// the colour such a glyph does not show, so TextScreenDifference leaves it out.
GlyphPixels PixelsOf(std::uint8_t character) {
  GlyphPixels pixels;
  const auto font = VgaFont8x16();
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t bits = font[static_cast<std::size_t>(character * kCellHeight + y)];
    pixels.lit = pixels.lit || bits != 0;
    pixels.unlit = pixels.unlit || bits != 0xFF;
  }
  return pixels;
}

}  // namespace

// An empty result means that all cells match; otherwise the first mismatch in reading order is
// told. The plan says where the text screen lies in a larger terminal, so cells are looked up from
// its row and column.
std::string TextScreenDifference(const TerminalModel& model, const ShownSnapshot& shown) {
  const ScreenPlan plan =
      PlanScreen(ScreenMode::kText, TerminalMode::kBlocks, {model.columns(), model.rows(), 0, 0});
  if (plan.kind != ScreenPlan::Kind::kText) return "the terminal is too small for the text screen";
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell& cell = shown.text.cells[CellIndex(row, column)];
      const ModelCell& seen = model.Cell(plan.row + row, plan.column + column);
      if (seen.character != UnicodeFromCp437(cell.character)) {
        return "character at " + At(row + 1, column + 1) + " is " +
               std::to_string(static_cast<int>(seen.character)) + ", not " +
               std::to_string(static_cast<int>(UnicodeFromCp437(cell.character))) +
               ": the row shows '" + model.RowText(plan.row + row, plan.column, kTextColumns) + "'";
      }
      const GlyphPixels pixels = PixelsOf(cell.character);
      // The high four bits are the background and the low four the foreground: 0x17 is register 7
      // on register 1.
      if (pixels.unlit && seen.background != shown.palette[cell.attribute >> 4]) {
        return "background at " + At(row + 1, column + 1) + ": " + Hex(seen.background);
      }
      if (pixels.lit && seen.foreground != shown.palette[cell.attribute & 0x0F]) {
        return "foreground at " + At(row + 1, column + 1) + ": " + Hex(seen.foreground);
      }
    }
  }
  return {};
}

void ExpectTextScreen(const TerminalModel& model, const ShownSnapshot& shown) {
  const std::string difference = TextScreenDifference(model, shown);
  EXPECT_EQ(difference, "");
}

// Terminal row y holds pixel rows 2y and 2y + 1. Where both pixels are one colour only the
// background is compared, as a blank is enough to show it.
std::string HalfBlocksDifference(const TerminalModel& model, const IndexedPicture& expected,
                                 int row, int column) {
  for (int y = 0; y < expected.height / 2; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const ModelCell& cell = model.Cell(row + y, column + x);
      const Rgb upper =
          expected.palette[expected.pixels[static_cast<std::size_t>(2 * y * expected.width + x)]];
      const Rgb lower =
          expected
              .palette[expected.pixels[static_cast<std::size_t>((2 * y + 1) * expected.width + x)]];
      if (cell.background != lower) return "lower half at " + At(row + y, column + x);
      if (upper != lower && (cell.character != U'\u2580' || cell.foreground != upper)) {
        return "upper half at " + At(row + y, column + x);
      }
    }
  }
  return {};
}

// Turns the cursor's cell and its offset within that cell into pixels of the cropped picture. With
// cells 9 wide, column 3, offset 0 and a crop from 9, x0 is 2 * 9 - 9 = 9. A cursor partly outside
// is painted only where it overlaps.
void PaintKittyCursor(const KittyCursor& cursor, const FakeTerminalProfile& profile, int left,
                      int top, RgbImage& seen) {
  const int x0 = (cursor.column - 1) * profile.cellWidth + cursor.x - left;
  const int y0 = (cursor.row - 1) * profile.cellHeight + cursor.y - top;
  for (int y = std::max(y0, 0); y < std::min(y0 + cursor.height, seen.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x0 + cursor.width, seen.width); ++x) {
      std::uint8_t* pixel = &seen.pixels[static_cast<std::size_t>((y * seen.width + x) * 3)];
      pixel[0] = cursor.color.red;
      pixel[1] = cursor.color.green;
      pixel[2] = cursor.color.blue;
    }
  }
}

// Read `why` only after a false result: the image comparison fills it on success too. `largest` is
// the difference allowed in one colour component, so 0 asks for exact colours.
bool ShowsSnapshot(const FakeTerminal& terminal, const FakeTerminalProfile& profile,
                   TerminalMode mode, ImageCanvas& canvas, const ShownSnapshot& shown, int largest,
                   std::string& why) {
  const TerminalModel& model = terminal.model;
  if (shown.mode == ScreenMode::kText) {
    why = TextScreenDifference(model, shown);
    return why.empty();
  }
  // The plan gets the cell's pixel size only if the profile has one of these ways of telling it,
  // and 0 otherwise. Images are still placed by the profile's real cell size further down.
  const bool toldCells = profile.cellSize || profile.graphicsGeometry || profile.windowPixels;
  const TerminalSize size{model.columns(), model.rows(), toldCells ? profile.cellWidth : 0,
                          toldCells ? profile.cellHeight : 0};
  const ScreenPlan plan = PlanScreen(ScreenMode::kGraphics, mode, size);
  if (plan.kind == ScreenPlan::Kind::kNotShown) {
    // The notice is looked for in the middle row, which is row 12 of 24.
    const std::string row = model.RowText((model.rows() + 1) / 2, 1, model.columns());
    why = "no notice: '" + row + "'";
    return row.find("VEXA_TERMINAL=text draws no pictures") != std::string::npos;
  }
  // With the line cursor and without: it blinks.
  std::vector<IndexedPicture> pictures = {ShownPicture(shown)};
  // Either picture is accepted, so a frame caught in the cursor's dark phase still matches.
  if (shown.readingLine) pictures.push_back(shown.picture);
  // The terminal may show the picture at another size, so the expected ones are brought to the
  // plan's size before any comparison.
  for (IndexedPicture& picture : pictures) {
    if (picture.width != plan.picture.width || picture.height != plan.picture.height) {
      IndexedPicture scaled;
      ScaleNearest(picture, plan.picture.width, plan.picture.height, scaled);
      picture = std::move(scaled);
    }
  }
  if (plan.kind == ScreenPlan::Kind::kHalfBlocks) {
    for (const IndexedPicture& picture : pictures) {
      why = HalfBlocksDifference(model, picture, plan.row, plan.column);
      if (why.empty()) return true;
    }
    return false;
  }
  if (!canvas.CatchUp(model, profile.cellWidth, profile.cellHeight)) {
    why = "an image does not decode";
    return false;
  }
  const int left = (plan.column - 1) * profile.cellWidth;
  const int top = (plan.row - 1) * profile.cellHeight;
  RgbImage seen = canvas.Crop(left, top, plan.picture.width, plan.picture.height);
  // Painted on the cropped copy and not on the canvas, where a cursor that moves on would leave
  // its old image behind.
  if (model.kittyCursor) PaintKittyCursor(*model.kittyCursor, profile, left, top, seen);
  for (const IndexedPicture& picture : pictures) {
    const PictureDifference difference = Difference(seen, RgbOf(picture));
    why = std::to_string(difference.pixels) + " pixels differ, by up to " +
          std::to_string(difference.largest);
    // Pictures of different sizes give -1, which must not pass as a small difference.
    if (difference.largest >= 0 && difference.largest <= largest) return true;
  }
  return false;
}

// Returns the verdict of the last look. After a timeout `why` still tells what was wrong then.
bool PumpUntilShown(FakeTerminal& terminal, const FakeTerminalProfile& profile, TerminalMode mode,
                    ImageCanvas& canvas, const ShownSnapshot& shown, int largest, std::string& why,
                    std::chrono::milliseconds timeout) {
  int looked = -1;
  bool shows = false;
  terminal.PumpUntil(
      [&] {
        // After each frame (the query that ends it), and once at the start.
        if (terminal.AttributeQueries() == looked) return false;
        // Noting the count keeps the comparison, which may run the image tools, from being
        // repeated for every piece of output within a frame.
        looked = terminal.AttributeQueries();
        shows = ShowsSnapshot(terminal, profile, mode, canvas, shown, largest, why);
        return shows;
      },
      timeout);
  return shows;
}

// Every check is an EXPECT, so one run lists all that was left changed, with `way` naming how the
// session ended.
void ExpectGivenBack(const FakeTerminal& terminal, const termios& before,
                     const std::string& sttyBefore, const char* way) {
  const termios after = terminal.Settings();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << way << ": settings differ";
  EXPECT_EQ(terminal.SttyAll(), sttyBefore) << way;
  const TerminalModel& model = terminal.model;
  EXPECT_FALSE(model.alternateScreen) << way;
  EXPECT_TRUE(model.cursorVisible) << way;
  EXPECT_TRUE(model.autowrap) << way;
  EXPECT_FALSE(model.applicationKeypad) << way;
  EXPECT_EQ(model.kittyKeyboardDepth, 0) << way;
  EXPECT_EQ(model.modifyOtherKeys, 0) << way;
  EXPECT_FALSE(model.kittyCursor) << way << ": the cursor's image is left";
  // No answer of the terminal's came once it echoed again.
  for (int row = 1; row <= model.rows(); ++row) {
    // A terminal line that echoes shows an escape character as ^[, so a late answer would be seen
    // as this text.
    EXPECT_EQ(model.RowText(row, 1, model.columns()).find("^["), std::string::npos)
        << way << ": row " << row << " " << model.RowText(row, 1, model.columns());
  }
}

// The process id in the socket name gives test processes running side by side a server each.
TmuxServer::TmuxServer(const std::string& name)
    : socket_(name + "-" + std::to_string(getpid())), folder_(MakeTemporaryFolder("tmux")) {}

TmuxServer::~TmuxServer() {
  // The result is ignored, as the server may have ended already.
  std::system(("tmux -L " + socket_ + " kill-server 2>/dev/null").c_str());
}

// The empty configuration keeps the user's own tmux settings out. Output and errors go to one file
// that each call overwrites; a failing command is a test failure, but its text is still returned.
// The arguments pass through the shell, so the caller must quote them.
std::string TmuxServer::Run(const std::string& arguments) {
  const std::filesystem::path out = folder_ / "out";
  const int status = std::system(
      ("tmux -L " + socket_ + " -f /dev/null " + arguments + " >'" + out.string() + "' 2>&1")
          .c_str());
  const std::string said = ReadWholeFile(out);
  EXPECT_EQ(status, 0) << "tmux " << arguments << ": " << said;
  return said;
}

// Asks tmux for the pane with its colour sequences and trailing blanks, and replays it into a new
// model, so it can be checked like a terminal's own screen.
TerminalModel TmuxServer::CapturePane(int columns, int rows) {
  TerminalModel model(columns, rows);
  const std::string text = Run("capture-pane -e -p -N -t 0");
  std::size_t at = 0;
  for (int row = 1; row <= rows && at < text.size(); ++row) {
    // The last line may lack a newline: find then gives npos, which min turns into the text's end.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    // A bare newline would not return to column 1, so each line is placed by an explicit cursor
    // move instead.
    model.Feed("\x1b[" + std::to_string(row) + ";1H" + text.substr(at, end - at));
    at = end + 1;
  }
  return model;
}

// Does not go through Run, where a nonzero status fails the test: here it is an ordinary answer.
bool TmuxServer::HasSession() const {
  return std::system(("tmux -L " + socket_ + " has-session 2>/dev/null").c_str()) == 0;
}

}  // namespace vexa::test
