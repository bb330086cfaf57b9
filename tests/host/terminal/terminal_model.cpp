/*
 * Turns the bytes a host writes into the state they would leave on a terminal. Feed joins new
 * input to the unfinished tail in kept_, cuts off one whole sequence or character at a time and
 * passes it on: control sequences to Csi, colours from there to Sgr, printable characters to Put,
 * while image, title and clipboard strings are recorded in place. Put, LineFeed and Clear act on
 * the screen that alternateScreen selects and share the cursor, the colours in force and the
 * pending wrap. What the model does not know is added to `unknown` as text, so a test can report
 * it.
 */
#include "tests/host/terminal/terminal_model.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>

namespace vexa::test {
namespace {

// An empty or unreadable field counts as 0, and the loop also runs at the very end of the text, so
// the result is never empty: "" gives {0}, which makes a bare CSI m a reset, and "4;;2" gives {4,
// 0, 2}.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(";:", at), text.size());
    int value = 0;
    std::from_chars(text.data() + at, text.data() + end, value);
    numbers.push_back(value);
    at = end + 1;
  }
  return numbers;
}

// Standard base64, as a terminal decodes OSC 52's text; anything but its
// alphabet and padding ends it, so that a fault shows as a text cut short.
std::string Base64Decoded(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int held = 0;
  // Six bits come in per digit and a byte goes out once eight are held. "QUI=" is 16, 20, 8: after
  // two digits 1044 >> 4 is 65 ('A') with 4 bits left, and the third makes ten, giving 66 ('B').
  // Older bits move up out of the way and the mask drops them.
  for (const char c : text) {
    if (c == '=') break;
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) break;
    bits = (bits << 6) | static_cast<unsigned>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

}  // namespace

SixelSize SixelRasterSize(std::string_view data) {
  const std::size_t quote = data.find('"');
  if (quote == std::string_view::npos) return {};
  // Only the run of digits and semicolons after the quote is read, so the colour or pixel data
  // behind it cannot add numbers: "1;1;640;480#0 stops at the '#' and gives 640 x 480. With fewer
  // than four numbers the size is 0 x 0.
  std::size_t end = quote + 1;
  while (end < data.size() && ((data[end] >= '0' && data[end] <= '9') || data[end] == ';')) ++end;
  const std::vector<int> values = Numbers(data.substr(quote + 1, end - quote - 1));
  if (values.size() < 4) return {};
  return {values[2], values[3]};
}

TerminalModel::TerminalModel(int columns, int rows, int cellHeight)
    : columns_(columns), rows_(rows), cellHeight_(cellHeight) {
  Clear(main_);
  Clear(alternate_);
}

void TerminalModel::Clear(Screen& screen) {
  screen.cells.assign(static_cast<std::size_t>(columns_ * rows_), ModelCell{});
  // A cleared cell takes the background in force (as xterm does).
  for (ModelCell& cell : screen.cells) cell.background = background_;
}

// Both screens lose their contents, because a cell's place in the vector depends on columns_ and
// the old cells would land elsewhere under a new width. The cursor is only pulled in where it
// would lie outside.
void TerminalModel::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  Clear(main_);
  Clear(alternate_);
  cursorRow = std::min(cursorRow, rows);
  cursorColumn = std::min(cursorColumn, columns);
}

const ModelCell& TerminalModel::Cell(int row, int column) const {
  // Cells lie row after row, so with 80 columns row 2, column 1 is index 80. at() throws for an
  // index outside the screen.
  return Current().cells.at(static_cast<std::size_t>((row - 1) * columns_ + column - 1));
}

std::string TerminalModel::RowText(int row, int column, int count) const {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const char32_t code = Cell(row, c).character;
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // Three bytes for the rest, the half blocks among them: U+2580 becomes E2 96 80.
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

// Moves down one row and keeps the column, as a line feed does without a carriage return. Only on
// the last row does the screen scroll.
void TerminalModel::LineFeed() {
  if (cursorRow < rows_) {
    ++cursorRow;
    return;
  }
  Screen& screen = Current();
  // Taking the first row's cells out moves all others up by one row; the resize then fills the
  // last row with blank cells and restores the cell count that Cell and Put index by.
  screen.cells.erase(screen.cells.begin(), screen.cells.begin() + columns_);
  screen.cells.resize(static_cast<std::size_t>(columns_ * rows_), ModelCell{});
  ++scrolls;
}

// The wrap is put off: a character in the last column leaves the cursor there, so filling the
// bottom right cell does not scroll by itself. With 80 columns the 81st character goes to column 1
// of the next row, or over column 80 when autowrap is off.
void TerminalModel::Put(char32_t character) {
  if (pendingWrap_ && autowrap) {
    cursorColumn = 1;
    LineFeed();
  }
  pendingWrap_ = false;
  ModelCell& cell =
      Current().cells.at(static_cast<std::size_t>((cursorRow - 1) * columns_ + cursorColumn - 1));
  cell = {character, foreground_, background_};
  if (cursorColumn < columns_) {
    ++cursorColumn;
  } else {
    pendingWrap_ = true;  // the next character wraps (with autowrap) or overwrites
  }
}

void TerminalModel::Sgr(std::string_view parameters) {
  const std::vector<int> values = Numbers(parameters);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int value = values[i];
    if (value == 0) {
      foreground_.reset();
      background_.reset();
    } else if ((value == 38 || value == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      const Rgb color{static_cast<std::uint8_t>(values[i + 2]),
                      static_cast<std::uint8_t>(values[i + 3]),
                      static_cast<std::uint8_t>(values[i + 4])};
      (value == 38 ? foreground_ : background_) = color;
      // Steps over the 2 and the three components (the loop adds the fifth step). Otherwise
      // 38;2;255;0;0 would set red and then have its zeros read as resets.
      i += 4;
    } else if (value == 39) {
      foreground_.reset();
    } else if (value == 49) {
      background_.reset();
    } else {
      unknown += "SGR " + std::to_string(value) + ";";
    }
  }
}

void TerminalModel::Csi(std::string_view parameters, char final) {
  const bool isPrivate = !parameters.empty() && parameters[0] == '?';
  const std::string_view body = isPrivate ? parameters.substr(1) : parameters;
  const std::vector<int> values = Numbers(body);
  // A missing parameter and a 0 both mean the default, so CSI H and CSI 0;0 H go to row 1, column
  // 1.
  const auto value = [&](std::size_t i, int otherwise) {
    return i < values.size() && values[i] != 0 ? values[i] : otherwise;
  };
  // Dropped before anything else, so that a character after a cursor move is written at the new
  // position instead of wrapping first.
  pendingWrap_ = false;
  if (!parameters.empty() && (parameters[0] == '>' || parameters[0] == '<') && final == 'u') {
    // The depth comes back to its starting value only if every push has its pop; an extra pop
    // shows as a negative number.
    kittyKeyboardDepth += parameters[0] == '>' ? 1 : -1;
    return;
  }
  if (!parameters.empty() && parameters[0] == '>' && final == 'm') {
    const std::vector<int> resource = Numbers(parameters.substr(1));
    if (!resource.empty() && resource[0] == 4) {
      modifyOtherKeys = resource.size() > 1 ? resource[1] : 0;
      return;
    }
  }
  if (isPrivate && (final == 'h' || final == 'l')) {
    const bool set = final == 'h';
    // One sequence may set several modes, as in CSI ? 25;7 h.
    for (const int mode : values) {
      if (mode == 25) {
        cursorVisible = set;
      } else if (mode == 7) {
        autowrap = set;
      } else if (mode == 1049) {
        // A second entry while already in the alternate screen does nothing; it would otherwise
        // overwrite the saved cursor and wipe the screen. Leaving puts the cursor back but clears
        // nothing, so the main screen shows as it was.
        if (set && !alternateScreen) {
          savedRow_ = cursorRow;
          savedColumn_ = cursorColumn;
          alternateScreen = true;
          Clear(alternate_);
          ++clears;
        } else if (!set && alternateScreen) {
          alternateScreen = false;
          cursorRow = savedRow_;
          cursorColumn = savedColumn_;
        }
      } else {
        unknown += "mode " + std::to_string(mode) + ";";
      }
    }
    return;
  }
  if (isPrivate && final == 'u') return queries.push_back(ModelQuery::kKittyKeyboard);
  if (isPrivate && final == 'S') return queries.push_back(ModelQuery::kGraphicsGeometry);
  switch (final) {
    case 'H':
      cursorRow = std::clamp(value(0, 1), 1, rows_);
      cursorColumn = std::clamp(value(1, 1), 1, columns_);
      return;
    case 'm':
      return Sgr(body);
    case 'J':
      if (value(0, 0) == 2) {
        Clear(Current());
        ++clears;
      } else {
        unknown += "J;";
      }
      return;
    case 'c':
      return queries.push_back(ModelQuery::kDeviceAttributes);
    case 'n':
      // Any other report breaks out of the switch and is noted in `unknown` below, parameters
      // included.
      if (value(0, 0) == 5) return queries.push_back(ModelQuery::kStatus);
      break;
    case 't':
      if (value(0, 0) == 16) return queries.push_back(ModelQuery::kCellPixels);
      if (value(0, 0) == 14) return queries.push_back(ModelQuery::kTextAreaPixels);
      if (value(0, 0) == 22 && value(1, 0) == 2) return titles.push_back(title);
      if (value(0, 0) == 23 && value(1, 0) == 2) {
        // A restore with no saved title leaves the title alone.
        if (!titles.empty()) {
          title = titles.back();
          titles.pop_back();
        }
        return;
      }
      break;
    default:
      break;
  }
  unknown += "CSI " + std::string(parameters) + final + ";";
}

void TerminalModel::Feed(std::string_view input) {
  kept_.append(input);
  // A view into kept_, so kept_ must not change until the loop is done. Each branch that finds its
  // sequence incomplete breaks with `at` still on its first byte, and the next Feed reads it again
  // from there.
  const std::string_view bytes = kept_;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      if (at + 1 >= bytes.size()) break;
      const char kind = bytes[at + 1];
      if (kind == '[') {
        std::size_t end = at + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E) &&
               bytes[end] != 0x18) {
          ++end;
        }
        if (end >= bytes.size()) break;
        if (bytes[end] == 0x18) {  // CAN: the sequence is dropped
          ++cancelled;
          at = end + 1;
          continue;
        }
        Csi(bytes.substr(at + 2, end - at - 2), bytes[end]);
        at = end + 1;
      } else if (kind == 'P' || kind == '_') {
        const std::size_t end = bytes.find("\x1b\\", at + 2);
        const std::size_t cancel = bytes.find('\x18', at + 2);
        // A CAN counts only if it comes before the string's end; one after it belongs to later
        // output. With neither present the string waits for more input.
        if (cancel != std::string_view::npos && (end == std::string_view::npos || cancel < end)) {
          ++cancelled;  // CAN: the string is dropped
          at = cancel + 1;
          continue;
        }
        if (end == std::string_view::npos) break;
        const std::string_view body = bytes.substr(at + 2, end - at - 2);
        if (kind == 'P') {
          // Recorded before the line feeds below, which move the cursor away from the image's top
          // left cell.
          images.push_back({ModelImage::Kind::kSixel,
                            cursorRow,
                            cursorColumn,
                            std::string(bytes.substr(at, end + 2 - at)),
                            {},
                            clears});
          // The cursor goes to the row below the image, which scrolls at the bottom.
          const int covered = (SixelRasterSize(body).height + cellHeight_ - 1) / cellHeight_;
          // The height is rounded up to whole rows: 480 pixels in cells 13 high cover 37 rows, so
          // an image at row 1 leaves the cursor on row 38. An image without raster attributes has
          // height 0 and moves nothing.
          for (int r = 1; r < covered + 1; ++r) LineFeed();
        } else if (!body.empty() && body[0] == 'G') {
          const std::size_t semicolon = body.find(';');
          // Leaves out the 'G' and stops before the semicolon: "Ga=T,s=8;AAAA" has the keys
          // "a=T,s=8" and the payload "AAAA".
          const std::string keys(body.substr(
              1, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - 1));
          const std::string payload(semicolon == std::string_view::npos
                                        ? std::string_view()
                                        : body.substr(semicolon + 1));
          kittyCommands.push_back(keys);
          // Tested first, since the cursor's own a=T would otherwise be listed in `images` as a
          // frame.
          if (keys.find(",i=" + std::to_string(kKittyCursorImageId)) != std::string::npos) {
            KittyCursorCommand(keys, payload);
          } else if (keys.find("a=q") != std::string::npos) {
            queries.push_back(ModelQuery::kKittyGraphics);
          } else if (keys.find("a=T") != std::string::npos) {
            const bool more = keys.find("m=1") != std::string::npos;
            images.push_back(
                {ModelImage::Kind::kKitty, cursorRow, cursorColumn, payload, keys, clears, !more});
            // Points into `images`, so it holds only until that vector next grows; the remaining
            // pieces have to come before another image does.
            kittyImage_ = more ? &images.back() : nullptr;
          } else if (kittyImage_ != nullptr && keys.rfind("m=", 0) == 0) {
            kittyImage_->data += payload;
            if (keys == "m=0") {
              kittyImage_->complete = true;
              kittyImage_ = nullptr;
            }
          }
        }
        at = end + 2;
      } else if (kind == ']') {
        // OSC, ended by ST or BEL: 2 sets the window's title.
        const std::size_t st = bytes.find("\x1b\\", at + 2);
        const std::size_t bel = bytes.find('\a', at + 2);
        // npos is the largest value, so the minimum is the terminator that came first, and npos
        // only when neither has come.
        const std::size_t end = std::min(st, bel);
        if (end == std::string_view::npos) break;
        const std::string_view body = bytes.substr(at + 2, end - at - 2);
        if (body.rfind("2;", 0) == 0) {
          title = std::string(body.substr(2));
        } else if (body.rfind("52;c;", 0) == 0) {
          clipboard.push_back(Base64Decoded(body.substr(5)));
        } else {
          unknown += "OSC " + std::string(body) + ";";
        }
        // ST is two bytes long and BEL one.
        at = end + (end == st ? 2 : 1);
      } else if (kind == '=' || kind == '>') {
        applicationKeypad = kind == '=';
        at += 2;
      } else if (kind == '\\') {
        at += 2;  // ST with no string open
      } else {
        unknown += std::string("ESC ") + kind + ";";
        at += 2;
      }
      continue;
    }
    if (byte == 0x18) {  // CAN: ends nothing open here
      ++at;
      continue;
    }
    if (byte == '\r') {
      cursorColumn = 1;
      pendingWrap_ = false;
      ++at;
      continue;
    }
    if (byte == '\n') {
      LineFeed();
      pendingWrap_ = false;
      ++at;
      continue;
    }
    if (byte < 0x20) {
      unknown += "control " + std::to_string(byte) + ";";
      ++at;
      continue;
    }
    // UTF-8
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (at + length > bytes.size()) break;
    // The lead byte's length marks are masked off and each further byte adds six bits: E2 96 80
    // gives 2, then 0x96, then 0x2580. A character split between two Feed calls has already waited
    // above.
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(bytes[at + k]) & 0x3F);
    }
    Put(code);
    at += length;
  }
  // Only what was fully read goes; an unfinished tail stays at the front.
  kept_.erase(0, at);
}

std::string DecodeBase64(std::string_view base64) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : base64) {
    const std::size_t digit = kDigits.find(c);
    // The bits left before padding never make a byte: "/w==" gives 12 bits, of which eight become
    // 255 and four are dropped.
    if (digit == std::string_view::npos) continue;
    group = group << 6 | static_cast<std::uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

namespace {

// The number of the key `name` in a kitty command's keys ("a=T,s=8,..."), or 0.
int KittyKey(const std::string& keys, const std::string& name) {
  const std::string wanted = name + "=";
  for (std::size_t at = 0; at < keys.size();) {
    const std::size_t comma = std::min(keys.find(',', at), keys.size());
    // Compared only at the start of a field and with its case, so "x" and "X" stay apart. For "s"
    // in "a=T,s=8" the match is at 4 and the number is the one character at 6.
    if (keys.compare(at, wanted.size(), wanted) == 0) {
      return std::atoi(keys.substr(at + wanted.size(), comma - at - wanted.size()).c_str());
    }
    at = comma + 1;
  }
  return 0;
}

}  // namespace

// The cursor's image: sent and placed (a=T, raw RGB), placed again (a=p), its
// placement taken away (a=d,d=i) or the image deleted (a=d,d=I).
void TerminalModel::KittyCursorCommand(const std::string& keys, const std::string& payload) {
  if (keys.rfind("a=d", 0) == 0) {
    kittyCursor.reset();
    // With d=i the image stays held, so a later a=p can show it again without sending it.
    if (keys.find("d=I") != std::string::npos) kittyCursorImage_.reset();
    return;
  }
  const bool transmit = keys.rfind("a=T", 0) == 0;
  if (transmit) {
    KittyCursor image;
    image.width = KittyKey(keys, "s");
    image.height = KittyKey(keys, "v");
    const std::string rgb = DecodeBase64(payload);
    // Only the first pixel's colour is kept, so the cursor is modelled as a box of one colour.
    if (rgb.size() >= 3) {
      image.color = {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                     static_cast<std::uint8_t>(rgb[2])};
    }
    // Three bytes a pixel: 2 x 16 needs 96. A wrong size is noted, but the image is still held and
    // placed.
    if (rgb.size() != static_cast<std::size_t>(image.width * image.height * 3)) {
      unknown += "[a cursor image of " + std::to_string(rgb.size()) + " bytes]";
    }
    kittyCursorImage_ = image;
    ++kittyCursorSent;
  } else if (keys.rfind("a=p", 0) != 0 || !kittyCursorImage_) {
    // Also reached by a=p when no image is held, before the first was sent or after d=I.
    unknown += "[kitty cursor: " + keys + "]";
    return;
  }
  // A copy, so that the held image carries no position and can be placed again elsewhere.
  KittyCursor placed = *kittyCursorImage_;
  placed.row = cursorRow;
  placed.column = cursorColumn;
  placed.x = KittyKey(keys, "X");
  placed.y = KittyKey(keys, "Y");
  kittyCursor = placed;
}

}  // namespace vexa::test
