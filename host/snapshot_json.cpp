// The snapshots' JSON, the same in every host: the desktop's files
// (host/snapshot.cpp) and the page's events (host/web/). It needs nothing but the
// machine, so a build without files or PNGs links it too. The JSON is written by
// hand: its shape is fixed and small.
#include "host/snapshot_json.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "machine/clock.h"
#include "machine/cp437.h"
#include "machine/services.h"
#include "machine/text_layer.h"

namespace vexa {
namespace {

void AppendJsonString(std::string& json, const std::string& utf8) {
  json += '"';
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // An escape takes six characters and the terminating null, which fits in eight.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      json += escaped;
    } else {
      json += c;
    }
  }
  json += '"';
}

// The row is given at full width, blanks at its end included, so a character's position in the
// decoded string is its column. In bytes the string can be longer than kTextColumns.
std::string TextRowUtf8(const TextScreen& screen, int row) {
  std::string utf8;
  for (int column = 0; column < kTextColumns; ++column) {
    AppendUtf8(utf8, UnicodeFromCp437(screen.cells[CellIndex(row, column)].character));
  }
  return utf8;
}

std::string Utf8FromCp437(std::string_view text) {
  std::string utf8;
  // The cast keeps codes from 0x80 up in the range 128 to 255 where char is signed.
  for (const char c : text) AppendUtf8(utf8, UnicodeFromCp437(static_cast<std::uint8_t>(c)));
  return utf8;
}

// The graphics screen's text layer: its cells, as runs side by side on one grid,
// and its lines.
void AppendTextLayer(std::string& json, const Machine& machine) {
  // Starts with a comma, so it must follow another member of an object that is still open.
  json += ", \"text_layer\": {\"cells\": [";
  bool first = true;
  for (const LetteredRun& run : LetteredRuns(machine)) {
    // The separator goes before each item, not after it, so no comma trails the last one and an
    // empty list comes out as [].
    json += first ? "\n  " : ",\n  ";
    first = false;
    json += "{\"x\": " + std::to_string(run.x) + ", \"y\": " + std::to_string(run.y) +
            ", \"pitch\": " + std::to_string(run.pitch) +
            ", \"width\": " + std::to_string(run.width) +
            ", \"height\": " + std::to_string(run.height) + ", \"text\": ";
    AppendJsonString(json, Utf8FromCp437(run.text));
    json += "}";
  }
  json += "], \"lines\": [";
  first = true;
  for (const ScreenLine& line : ScreenLines(machine)) {
    json += first ? "\n  " : ",\n  ";
    first = false;
    json +=
        "{\"x\": " + std::to_string(line.x) + ", \"y\": " + std::to_string(line.y) + ", \"text\": ";
    AppendJsonString(json, Utf8FromCp437(line.text));
    json += "}";
  }
  json += "]}";
}

}  // namespace

std::string SnapshotJson(const Machine& machine, const char* event, std::optional<int> seconds,
                         std::optional<int> exitStatus) {
  // Cursor and text color are kept separately for each mode; the ones reported belong to the mode
  // now on screen.
  const bool graphics = machine.mode == ScreenMode::kGraphics;
  const TextCursor& cursor = graphics ? machine.graphics.cursor : machine.text.cursor;
  const int textColor = graphics ? machine.graphics.textColor : machine.text.textColor;

  // The event becomes a std::string on the way in, so it must not be null.
  std::string json = "{\"event\": ";
  AppendJsonString(json, event);
  if (seconds) json += ", \"seconds\": " + std::to_string(*seconds);
  json += graphics ? ", \"mode\": \"graphics\"" : ", \"mode\": \"text\"";
  json += ", \"palette\": [";
  // Colors are listed in register order, so a color's place in the array is its register number.
  for (std::size_t n = 0; n < kColorRegisterCount; ++n) {
    const Color& color = machine.registers[n];
    json += (n ? ", [" : "[") + std::to_string(color.red) + ", " + std::to_string(color.green) +
            ", " + std::to_string(color.blue) + "]";
  }
  json += "], \"cursor\": [" + std::to_string(cursor.row) + ", " + std::to_string(cursor.column) +
          "], \"text_color\": " + std::to_string(textColor) +
          ", \"ticks\": " + std::to_string(TicksFromUnits(machine.clock.units));
  // A reader finds either "text" or "text_layer", never both, and can tell which from "mode".
  if (!graphics) {
    json += ", \"text\": [";
    for (int row = 0; row < kTextRows; ++row) {
      json += row ? ",\n  " : "\n  ";
      AppendJsonString(json, TextRowUtf8(machine.text, row));
    }
    json += "]";
  } else {
    AppendTextLayer(json, machine);
  }
  if (exitStatus) json += ", \"exit_status\": " + std::to_string(*exitStatus);
  json += "}\n";
  return json;
}

// With no default case, a compiler that warns about unhandled enumerators points here when a kind
// is added. The empty string after the switch is for values outside the enumeration.
const char* SnapshotEvent(WaitKind kind) {
  switch (kind) {
    case WaitKind::kPause:
      return "pause";
    case WaitKind::kReadLine:
      return "readline";
    case WaitKind::kWaitKeyTrap:
      return "waitkeytrap";
  }
  return "";
}

const char* SnapshotEvent(EndKind kind) {
  switch (kind) {
    case EndKind::kExit:
      return "exit";
    case EndKind::kFailure:
      return "failure";
    case EndKind::kExhausted:
      return "exhausted";
    case EndKind::kStopped:
      return "stopped";
  }
  return "";
}

}  // namespace vexa
