/*
 * Turns indexed pictures into sixel sequences, sending again just the parts that differ from the
 * frame before. The frame encoder compares the new picture with its stored copy, gets back bands
 * aligned to text rows, and for each one moves the cursor and appends a separate image. The copy
 * is replaced after the comparison, so it stands for what the terminal shows only if the caller
 * sends the output or calls Forget.
 */
#include "host/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/terminal/terminal_output.h"

namespace vexa {
namespace {

// A colour component of 0..255 as a percentage, rounded.
int Percent(std::uint8_t component) {
  // Adding 127 before dividing rounds to the nearest: 170 gives 67, where plain division would
  // give 66.
  return (component * 100 + 127) / 255;
}

// One sixel character `count` times: "!n" and the character where that is shorter.
void AppendRun(std::string& out, char sixel, int count) {
  // Four is the first count that gains: "!4" and the character take three bytes instead of four,
  // while a run of three would take three either way.
  if (count >= 4) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::vector<SixelBand> ChangedSixelBands(const IndexedPicture* previous,
                                         const IndexedPicture& current, int cellHeight) {
  // Equal sizes are also what keeps the memcmp below inside both pixel buffers. The palette is
  // compared because a changed colour alters the picture while the indices stay the same.
  if (previous == nullptr || previous->width != current.width ||
      previous->height != current.height || previous->palette != current.palette) {
    return {{0, current.height}};
  }
  std::vector<SixelBand> bands;
  const auto rowBytes = static_cast<std::size_t>(current.width);
  // The cell height must be positive, or this loop would not advance.
  for (int top = 0; top < current.height; top += cellHeight) {
    // The last band may be short: 200 rows with cells of 16 end in a band from 192 to 200.
    const int bottom = std::min(top + cellHeight, current.height);
    const std::size_t from = static_cast<std::size_t>(top) * rowBytes;
    const std::size_t size = static_cast<std::size_t>(bottom - top) * rowBytes;
    if (std::memcmp(previous->pixels.data() + from, current.pixels.data() + from, size) == 0) {
      continue;
    }
    // A changed cell row that touches the band before extends it: with cells of 16, changes in the
    // second and third rows give one band, 16 to 48.
    if (!bands.empty() && bands.back().bottom == top) {
      bands.back().bottom = bottom;
    } else {
      bands.push_back({top, bottom});
    }
  }
  return bands;
}

void AppendSixelImage(const IndexedPicture& picture, SixelBand band, std::string& out) {
  const int width = picture.width;
  const int height = band.bottom - band.top;
  // P1 = 9: square pixels; P2 = 1: pixels no sixel sets keep what was there.
  out += "\x1bP9;1q\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);

  std::array<bool, kColorRegisterCount> used{};
  const auto rowBytes = static_cast<std::size_t>(width);
  const std::uint8_t* first = picture.pixels.data() + static_cast<std::size_t>(band.top) * rowBytes;
  for (std::size_t i = 0; i < static_cast<std::size_t>(height) * rowBytes; ++i) {
    // The mask keeps the index within 0 to 15, here and in the pass that gathers the bits.
    used[first[i] & 0x0F] = true;
  }
  for (std::size_t n = 0; n < used.size(); ++n) {
    if (!used[n]) continue;
    out += '#';
    AppendNumber(out, static_cast<int>(n));
    out += ";2;";
    AppendNumber(out, Percent(picture.palette[n].red));
    out += ';';
    AppendNumber(out, Percent(picture.palette[n].green));
    out += ';';
    AppendNumber(out, Percent(picture.palette[n].blue));
  }

  // Each six rows: per colour they use, the bits of its pixels column by column,
  // then "$" back to the band's start for the next colour and "-" to the next six.
  // The bits of all colours are gathered in one pass over the six rows.
  std::vector<std::uint8_t> bits(kColorRegisterCount * rowBytes);
  for (int top = 0; top < height; top += 6) {
    // The last group may have fewer than six rows; the bits of the absent ones stay clear, so
    // those pixels are not drawn.
    const int rows = std::min(6, height - top);
    const std::uint8_t* six = first + static_cast<std::size_t>(top) * rowBytes;
    std::array<bool, kColorRegisterCount> inSix{};
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = six + static_cast<std::size_t>(r) * rowBytes;
      // The top row of the six is the lowest bit, as the format orders them.
      const auto bit = static_cast<std::uint8_t>(1u << r);
      for (std::size_t x = 0; x < rowBytes; ++x) {
        const std::size_t color = row[x] & 0x0F;
        inSix[color] = true;
        bits[color * rowBytes + x] |= bit;
      }
    }
    bool firstColor = true;
    for (std::size_t color = 0; color < inSix.size(); ++color) {
      if (!inSix[color]) continue;
      std::uint8_t* colorBits = bits.data() + color * rowBytes;
      // The columns past the colour's last pixel are left out.
      std::size_t end = rowBytes;
      while (end > 0 && colorBits[end - 1] == 0) --end;
      if (!firstColor) out += '$';
      firstColor = false;
      out += '#';
      AppendNumber(out, static_cast<int>(color));
      for (std::size_t x = 0; x < end;) {
        std::size_t run = 1;
        while (x + run < end && colorBits[x + run] == colorBits[x]) ++run;
        // Six bits plus 63 land in the printable range '?' to '~': a column with its first and
        // third rows set has bits 5 and becomes 'D'.
        AppendRun(out, static_cast<char>(63 + colorBits[x]), static_cast<int>(run));
        x += run;
      }
      // The buffer is reused for the next six rows, whose bits are merged in with OR, so leftovers
      // would show up as stray pixels. Colours absent from this group have nothing to clear.
      std::fill(colorBits, colorBits + rowBytes, std::uint8_t{0});
    }
    if (top + 6 < height) out += '-';
  }
  out += "\x1b\\";
}

// Rounds up, so a partly covered row counts: 200 pixels in cells of 16 take 13 rows, and
// SixelRowsNeeded gives 14.
int SixelRowsCovered(int height, int cellHeight) {
  return (height + cellHeight - 1) / cellHeight;
}

int SixelRowsNeeded(int height, int cellHeight) {
  return SixelRowsCovered(height, cellHeight) + 1;
}

void SixelFrameEncoder::Encode(const IndexedPicture& picture, int row, int column, int cellHeight,
                               std::string& out) {
  // A new cell height moves the rows the bands are placed on, so the old frame no longer serves
  // for comparison.
  const bool whole = !sent_ || cellHeight != lastCellHeight_;
  for (const SixelBand band : ChangedSixelBands(whole ? nullptr : &last_, picture, cellHeight)) {
    // Band tops are multiples of the cell height, so the division is exact: a top of 32 with cells
    // of 16 is two rows down.
    AppendMoveTo(out, row + band.top / cellHeight, column);
    AppendSixelImage(picture, band, out);
  }
  last_ = picture;
  sent_ = true;
  lastCellHeight_ = cellHeight;
}

}  // namespace vexa
