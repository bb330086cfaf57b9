// Terminal events told briefly, so that a failure or a log shows what came:
// "key 28 ext", "key 30 shift", "char 65", "stop", "suspend", "reply da 62", ...
#pragma once

#include <string>
#include <vector>

#include "host/terminal/terminal_input.h"

namespace vexa::test {

// Turns an event into one line by its kind. A key gives its scan code in decimal, then a word for
// each flag that is set, in a fixed order, so equal presses give equal text: code 28 with extended
// and shift set becomes "key 28 ext shift".
inline std::string Told(const TerminalEvent& event) {
  switch (event.kind) {
    case TerminalEvent::Kind::kKey: {
      const KeyPress& p = event.press;
      std::string told = "key " + std::to_string(p.scanCode);
      if (p.extended) told += " ext";
      if (p.shift) told += " shift";
      if (p.ctrl) told += " ctrl";
      if (p.alt) told += " alt";
      if (p.numLock) told += " num";
      if (p.capsLock) told += " caps";
      if (event.repeat) told += " repeat";
      return told;
    }
    case TerminalEvent::Kind::kCharacter:
      return "char " + std::to_string(event.character);
    case TerminalEvent::Kind::kStop:
      return "stop";
    case TerminalEvent::Kind::kSuspend:
      return "suspend";
    case TerminalEvent::Kind::kReply: {
      // Indexed by the numeric value of the reply's kind, so the names must stay in the enum's
      // order, with one for each kind.
      static const char* const kNames[] = {"da",   "kitty-graphics", "kitty-keyboard",
                                           "area", "cell",           "geometry"};
      std::string told = std::string("reply ") + kNames[static_cast<int>(event.reply.kind)];
      for (const int value : event.reply.values) told += " " + std::to_string(value);
      if (!event.reply.text.empty()) told += " '" + event.reply.text + "'";
      return told;
    }
  }
  // Reached only by a kind without a case above, as every case returns.
  return "?";
}

inline std::string ToldAll(const std::vector<TerminalEvent>& events) {
  std::string told;
  for (const TerminalEvent& event : events) {
    // Told never returns an empty string, so this is false only before the first event; an empty
    // list gives "".
    if (!told.empty()) told += "; ";
    told += Told(event);
  }
  return told;
}

}  // namespace vexa::test
