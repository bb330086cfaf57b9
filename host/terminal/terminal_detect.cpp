/*
 * Composes the questions put to the terminal and gathers its replies into a set of capabilities.
 * Replies are stored as they arrive, and the cell size is worked out on request from those stored
 * figures and the window size passed in. The same object can therefore be asked again with another
 * window without being fed anew.
 */
#include "host/terminal/terminal_detect.h"

#include <algorithm>

#include "host/terminal/kitty_graphics.h"
#include "host/terminal/terminal_output.h"

namespace vexa {

std::string DetectionQueries() {
  std::string queries = "\x1b_Gi=";
  AppendNumber(queries, kKittyImageId);
  // The payload "AAAA" is base64 for three zero bytes, one RGB pixel, matching the 1 x 1 size
  // given.
  queries += ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  queries += "\x1b[?u";       // the keyboard protocol's flags
  queries += "\x1b[16t";      // cell size in pixels
  queries += "\x1b[14t";      // text area size in pixels
  queries += "\x1b[?2;1;0S";  // graphics geometry
  // This must stay last, since its answer marks the detection complete.
  queries += kDeviceAttributesQuery;
  return queries;
}

void TerminalDetection::Take(const TerminalReply& reply) {
  // A value the reply lacks reads as 0, which Capabilities takes as not known.
  const auto value = [&](std::size_t i) { return i < reply.values.size() ? reply.values[i] : 0; };
  switch (reply.kind) {
    case TerminalReply::Kind::kDeviceAttributes:
      complete_ = true;
      told_.answered = true;
      // The first value is the terminal's class; the attributes follow.
      told_.sixel = std::find(reply.values.begin() + (reply.values.empty() ? 0 : 1),
                              reply.values.end(), 4) != reply.values.end();
      break;
    case TerminalReply::Kind::kKittyGraphics:
      // "i=31;OK", or an error message after the semicolon.
      if (const auto at = reply.text.find(';'); at != std::string::npos) {
        // Any text but exactly "OK" after the semicolon counts as no support; a reply without a
        // semicolon changes nothing.
        told_.kittyGraphics = reply.text.compare(at + 1, std::string::npos, "OK") == 0;
      }
      break;
    case TerminalReply::Kind::kKittyKeyboard:
      told_.kittyKeyboard = true;
      break;
    case TerminalReply::Kind::kCellPixels:
      // These size reports give the height before the width, unlike the graphics geometry below.
      cellHeight_ = value(0);
      cellWidth_ = value(1);
      break;
    case TerminalReply::Kind::kTextAreaPixels:
      areaHeight_ = value(0);
      areaWidth_ = value(1);
      break;
    case TerminalReply::Kind::kGraphicsGeometry:
      if (value(0) == 0) {  // status 0: success
        geometryWidth_ = value(1);
        geometryHeight_ = value(2);
      }
      break;
  }
}

TerminalCapabilities TerminalDetection::Capabilities(const WindowSize& window) const {
  TerminalCapabilities capabilities = told_;
  // Fills in the cell size only while it is still unset, so the order of the calls below sets
  // which source wins.
  const auto shared = [&](int width, int height) {
    if (capabilities.cellWidth > 0 || width <= 0 || height <= 0 || window.columns <= 0 ||
        window.rows <= 0) {
      return;
    }
    // Borders around the cells make the pixels a little more than the cells take.
    capabilities.cellWidth = width / window.columns;
    // Whole division drops the border: 1284 pixels over 80 columns give 16.
    capabilities.cellHeight = height / window.rows;
    // Fewer pixels than cells gives 0 in one direction; clearing both lets the next source be
    // tried.
    if (capabilities.cellWidth == 0 || capabilities.cellHeight == 0) {
      capabilities.cellWidth = capabilities.cellHeight = 0;
    }
  };
  if (cellWidth_ > 0 && cellHeight_ > 0) {
    capabilities.cellWidth = cellWidth_;
    capabilities.cellHeight = cellHeight_;
  }
  shared(areaWidth_, areaHeight_);
  shared(window.widthPixels, window.heightPixels);
  shared(geometryWidth_, geometryHeight_);
  return capabilities;
}

TerminalSize TerminalSizeOf(const WindowSize& window, const TerminalCapabilities& capabilities) {
  return {window.columns, window.rows, capabilities.cellWidth, capabilities.cellHeight};
}

}  // namespace vexa
