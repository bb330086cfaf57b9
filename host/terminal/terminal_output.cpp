/*
 * Builds control sequences by appending them to a string the caller owns; nothing is sent from
 * here. The larger pieces are made of the smaller ones, down to AppendNumber.
 */
#include "host/terminal/terminal_output.h"

#include <algorithm>
#include <charconv>

namespace vexa {

void AppendNumber(std::string& out, int value) {
  char digits[12];
  // The 12 characters hold the longest int, -2147483648, so the conversion cannot fail. No
  // terminator is written, hence the append by range.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendMoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

namespace {

void AppendRgb(std::string& out, const Rgb& color) {
  AppendNumber(out, color.red);
  out += ';';
  AppendNumber(out, color.green);
  out += ';';
  AppendNumber(out, color.blue);
}

}  // namespace

void AppendForeground(std::string& out, const Rgb& color) {
  out += "\x1b[38;2;";
  AppendRgb(out, color);
  out += 'm';
}

void AppendBackground(std::string& out, const Rgb& color) {
  out += "\x1b[48;2;";
  AppendRgb(out, color);
  out += 'm';
}

void AppendColors(std::string& out, const Rgb& foreground, const Rgb& background) {
  out += "\x1b[38;2;";
  AppendRgb(out, foreground);
  out += ";48;2;";
  AppendRgb(out, background);
  out += 'm';
}

// The length is counted in bytes, so centring expects one byte per cell. On 80 x 24, 20 bytes
// start at row 12, column 31; text wider than the screen starts at column 1.
void AppendNotice(std::string& out, const std::string& text, int columns, int rows) {
  out += kClearToBlack;
  AppendMoveTo(out, std::max((rows + 1) / 2, 1),
               std::max((columns - static_cast<int>(text.size())) / 2 + 1, 1));
  AppendColors(out, {170, 170, 170}, {0, 0, 0});
  out += text;
  out += "\x1b[0m";
}

}  // namespace vexa
