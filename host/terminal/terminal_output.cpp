#include "host/terminal/terminal_output.h"

#include <charconv>

namespace vexa {

void AppendNumber(std::string& out, int value) {
  char digits[12];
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

}  // namespace vexa
