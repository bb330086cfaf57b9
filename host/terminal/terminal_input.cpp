#include "host/terminal/terminal_input.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "machine/cp437.h"
#include "machine/keyboard.h"
#include "machine/services.h"

namespace vexa {
namespace {

constexpr char kEscape = '\x1b';
// Sequences longer than this are not the terminal's answers or keys: they are
// dropped as they come, so that garbage cannot fill the memory.
constexpr std::size_t kLongestSequence = 4096;

KeyPress Key(int scanCode, bool extended = false) {
  return KeyPress{.scanCode = scanCode, .extended = extended};
}

// The modifiers of a sequence's "1 + bits" parameter: Shift 1, Alt 2, Ctrl 4,
// Super 8, Hyper 16, Meta 32 (taken as Alt), Caps Lock 64, Num Lock 128.
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool super = false;
  bool capsLock = false;
  bool numLock = false;
};

Modifiers ModifiersOf(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {.shift = (bits & 1) != 0,
          .alt = (bits & (2 | 32)) != 0,
          .ctrl = (bits & 4) != 0,
          .super = (bits & (8 | 16)) != 0,
          .capsLock = (bits & 64) != 0,
          .numLock = (bits & 128) != 0};
}

KeyPress WithModifiers(KeyPress press, const Modifiers& modifiers) {
  press.shift = press.shift || modifiers.shift;
  press.alt = press.alt || modifiers.alt;
  press.ctrl = press.ctrl || modifiers.ctrl;
  press.capsLock = press.capsLock || modifiers.capsLock;
  press.numLock = press.numLock || modifiers.numLock;
  return press;
}

void AddKey(std::vector<TerminalEvent>& events, const KeyPress& press, bool repeat = false) {
  TerminalEvent event;
  event.kind = TerminalEvent::Kind::kKey;
  event.press = press;
  event.repeat = repeat;
  events.push_back(event);
}

void AddCharacter(std::vector<TerminalEvent>& events, std::uint8_t character) {
  TerminalEvent event;
  event.kind = TerminalEvent::Kind::kCharacter;
  event.character = character;
  events.push_back(event);
}

void AddRequest(std::vector<TerminalEvent>& events, TerminalEvent::Kind kind) {
  TerminalEvent event;
  event.kind = kind;
  events.push_back(event);
}

void AddReply(std::vector<TerminalEvent>& events, TerminalReply::Kind kind, std::vector<int> values,
              std::string text = {}) {
  TerminalEvent event;
  event.kind = TerminalEvent::Kind::kReply;
  event.reply = {kind, std::move(values), std::move(text)};
  events.push_back(event);
}

// The keypad's keys as kitty's keyboard protocol numbers them (57399 keypad 0 ...
// 57427 keypad Begin): the PC key, and the character it types (0 for none). The
// digits and the point are the keys as Num Lock on makes them; the arrows, Home
// and the rest as with it off.
struct KeypadKey {
  int scanCode;
  bool extended;
  std::uint8_t character;
  bool numLock;
};
constexpr int kFirstKittyKeypadKey = 57399;
constexpr std::array<KeypadKey, 29> kKittyKeypad{{
    {82, false, '0', true},   // 0
    {79, false, '1', true},   // 1
    {80, false, '2', true},   // 2
    {81, false, '3', true},   // 3
    {75, false, '4', true},   // 4
    {76, false, '5', true},   // 5
    {77, false, '6', true},   // 6
    {71, false, '7', true},   // 7
    {72, false, '8', true},   // 8
    {73, false, '9', true},   // 9
    {83, false, '.', true},   // decimal
    {53, true, '/', false},   // divide
    {55, false, '*', false},  // multiply
    {74, false, '-', false},  // subtract
    {78, false, '+', false},  // add
    {28, true, 0, false},     // Enter
    {0, false, 0, false},     // equal: no such key on a PC keypad
    {0, false, 0, false},     // separator: none either
    {75, false, 0, false},    // Left
    {77, false, 0, false},    // Right
    {72, false, 0, false},    // Up
    {80, false, 0, false},    // Down
    {73, false, 0, false},    // Page Up
    {81, false, 0, false},    // Page Down
    {71, false, 0, false},    // Home
    {79, false, 0, false},    // End
    {82, false, 0, false},    // Insert
    {83, false, 0, false},    // Delete
    {76, false, 0, false},    // Begin (keypad 5)
}};

void AddKeypadKey(std::vector<TerminalEvent>& events, const KeypadKey& key,
                  const Modifiers& modifiers, bool repeat) {
  if (key.scanCode == 0) return;
  KeyPress press = WithModifiers(Key(key.scanCode, key.extended), modifiers);
  press.numLock = press.numLock || key.numLock;
  AddKey(events, press, repeat);
  if (key.character != 0 && !modifiers.ctrl && !modifiers.alt && !modifiers.super) {
    AddCharacter(events, key.character);
  }
}

// The keys of CSI n ~ (and rxvt's F1-F4 as 11-14).
std::optional<KeyPress> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key(scan::kHome, true);
    case 2:
      return Key(82, true);  // Insert
    case 3:
      return Key(scan::kDelete, true);
    case 4:
    case 8:
      return Key(scan::kEnd, true);
    case 5:
      return Key(73, true);  // Page Up
    case 6:
      return Key(81, true);  // Page Down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Key(59 + number - 11);  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Key(64 + number - 17);  // F6-F10
    case 23:
      return Key(87);  // F11
    case 24:
      return Key(88);  // F12
    default:
      return std::nullopt;
  }
}

// The keys of CSI 1;m X and SS3 X that both forms share.
std::optional<KeyPress> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Key(scan::kUp, true);
    case 'B':
      return Key(scan::kDown, true);
    case 'C':
      return Key(scan::kRight, true);
    case 'D':
      return Key(scan::kLeft, true);
    case 'H':
      return Key(scan::kHome, true);
    case 'F':
      return Key(scan::kEnd, true);
    case 'E':
      return Key(76);  // the keypad's 5 with Num Lock off
    case 'P':
      return Key(59);  // F1
    case 'Q':
      return Key(60);
    case 'R':
      return Key(61);
    case 'S':
      return Key(62);  // F4
    default:
      return std::nullopt;
  }
}

// A key given by its Unicode code (kitty's CSI code u, xterm's CSI 27;m;code ~).
void AddCodedKey(std::vector<TerminalEvent>& events, int code, int shiftedCode,
                 const Modifiers& modifiers, bool repeat) {
  if (code >= kFirstKittyKeypadKey &&
      code < kFirstKittyKeypadKey + static_cast<int>(kKittyKeypad.size())) {
    AddKeypadKey(events, kKittyKeypad[static_cast<std::size_t>(code - kFirstKittyKeypadKey)],
                 modifiers, repeat);
    return;
  }
  const bool command = modifiers.ctrl || modifiers.alt || modifiers.super;
  std::optional<KeyPress> press;
  switch (code) {
    case 27:
      press = Key(scan::kEscape);
      break;
    case 13:
      press = Key(scan::kEnter);
      break;
    case 9:
      press = Key(scan::kTab);
      break;
    case 8:
    case 127:
      press = Key(scan::kBackspace);
      break;
    default:
      if (code < 0x20 || code > 0x7E) return;  // keys a PC keyboard did not have
      // Ctrl+C and Ctrl+Z stop and suspend as the bytes do; Ctrl+Shift+C is the
      // copy key, which only a coded key can tell from Ctrl+C.
      if (modifiers.ctrl && !modifiers.alt && !modifiers.super && !repeat) {
        if (code == 'c' && !modifiers.shift) return AddRequest(events, TerminalEvent::Kind::kStop);
        if (code == 'z') return AddRequest(events, TerminalEvent::Kind::kSuspend);
      }
      press = UsKeyOfCharacter(static_cast<char>(code));
      break;
  }
  if (!press) return;
  AddKey(events, WithModifiers(*press, modifiers), repeat);
  if (code >= 0x20 && code <= 0x7E && !command) {
    int typed = code;
    if (modifiers.shift) {
      typed = shiftedCode > 0 ? shiftedCode : (code >= 'a' && code <= 'z' ? code - 32 : code);
    }
    if (typed >= 0x20 && typed <= 0x7E) AddCharacter(events, static_cast<std::uint8_t>(typed));
  }
}

// One byte below 0x20, or DEL, as the key it is typed with.
void AddControlByte(std::vector<TerminalEvent>& events, unsigned char byte, bool alt) {
  std::optional<KeyPress> press;
  switch (byte) {
    case 0x03:
      return AddRequest(events, TerminalEvent::Kind::kStop);
    case 0x1A:
      return AddRequest(events, TerminalEvent::Kind::kSuspend);
    case 0x08:
    case 0x7F:
      press = Key(scan::kBackspace);
      break;
    case 0x09:
      press = Key(scan::kTab);
      break;
    case 0x0A:
    case 0x0D:
      press = Key(scan::kEnter);
      break;
    case 0x00:
      press = Key(57);  // Ctrl+Space
      press->ctrl = true;
      break;
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
      // Ctrl with \ ] ^ _
      press = UsKeyOfCharacter("\\]^_"[byte - 0x1C]);
      press->ctrl = true;
      break;
    default:
      press = UsKeyOfCharacter(static_cast<char>('a' + byte - 1));
      press->ctrl = true;
      break;
  }
  press->alt = alt;
  AddKey(events, *press);
}

// The parameters of a CSI sequence: the private marker ('?', '>', '<', '=' or 0)
// and each parameter's values (sub-parameters split at ':'); an empty parameter
// has none.
struct CsiParameters {
  char marker = 0;
  std::vector<std::vector<int>> values;

  int Get(std::size_t parameter, std::size_t sub, int otherwise) const {
    if (parameter >= values.size() || sub >= values[parameter].size()) return otherwise;
    return values[parameter][sub];
  }
  std::vector<int> Firsts() const {
    std::vector<int> firsts;
    for (const auto& value : values) firsts.push_back(value.empty() ? 0 : value[0]);
    return firsts;
  }
};

CsiParameters ParseParameters(std::string_view text) {
  CsiParameters parameters;
  if (!text.empty() && text[0] >= 0x3C && text[0] <= 0x3F) {
    parameters.marker = text[0];
    text.remove_prefix(1);
  }
  parameters.values.emplace_back();
  bool inNumber = false;
  for (const char c : text) {
    if (c == ';') {
      parameters.values.emplace_back();
      inNumber = false;
    } else if (c == ':') {
      if (!inNumber) parameters.values.back().push_back(0);
      inNumber = false;
    } else if (c >= '0' && c <= '9') {
      if (!inNumber) parameters.values.back().push_back(0);
      inNumber = true;
      int& value = parameters.values.back().back();
      if (value < 100000000) value = value * 10 + (c - '0');
    }
  }
  return parameters;
}

void InterpretCsi(std::string_view parameterText, char final, std::vector<TerminalEvent>& events) {
  const CsiParameters p = ParseParameters(parameterText);
  if (p.marker == '?') {
    if (final == 'c') return AddReply(events, TerminalReply::Kind::kDeviceAttributes, p.Firsts());
    if (final == 'u') {
      return AddReply(events, TerminalReply::Kind::kKittyKeyboard, {p.Get(0, 0, 0)});
    }
    if (final == 'S' && p.Get(0, 0, 0) == 2) {
      return AddReply(events, TerminalReply::Kind::kGraphicsGeometry,
                      {p.Get(1, 0, 0), p.Get(2, 0, 0), p.Get(3, 0, 0)});
    }
    return;
  }
  if (p.marker != 0) return;  // secondary attributes and the like: nothing asked
  const Modifiers modifiers = ModifiersOf(p.Get(1, 0, 1));
  const int eventType = p.Get(1, 1, 1);  // 1 press, 2 repeat, 3 release
  if (eventType == 3) return;
  const bool repeat = eventType == 2;
  switch (final) {
    case 't': {
      const int what = p.Get(0, 0, 0);
      if (what == 4 || what == 6) {
        AddReply(
            events,
            what == 4 ? TerminalReply::Kind::kTextAreaPixels : TerminalReply::Kind::kCellPixels,
            {p.Get(1, 0, 0), p.Get(2, 0, 0)});
      }
      return;
    }
    case 'u':
      return AddCodedKey(events, p.Get(0, 0, 0), p.Get(0, 1, 0), modifiers, repeat);
    case '~': {
      const int number = p.Get(0, 0, 0);
      if (number == 27) {  // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
        return AddCodedKey(events, p.Get(2, 0, 0), 0, modifiers, false);
      }
      if (const auto press = TildeKey(number))
        AddKey(events, WithModifiers(*press, modifiers), repeat);
      return;
    }
    case 'Z': {  // Shift+Tab
      KeyPress press = Key(scan::kTab);
      press.shift = true;
      return AddKey(events, WithModifiers(press, modifiers), repeat);
    }
    default:
      if (const auto press = LetterKey(final))
        AddKey(events, WithModifiers(*press, modifiers), repeat);
      return;
  }
}

// SS3 (ESC O) with an optional modifier number, then a final byte: the cursor
// keys in application mode, F1-F4, and the application keypad.
void InterpretSs3(int modifierParameter, char final, std::vector<TerminalEvent>& events) {
  const Modifiers modifiers = ModifiersOf(modifierParameter);
  // The application keypad: Enter, the operators and the digits.
  static constexpr std::string_view kKeypadFinals = "jkmnopqrstuvwxyM";
  static constexpr std::array<int, 16> kKeypadIndex = {12, 14, 13, 10, 11, 0, 1, 2,
                                                       3,  4,  5,  6,  7,  8, 9, 15};
  if (const auto at = kKeypadFinals.find(final); at != std::string_view::npos) {
    return AddKeypadKey(events, kKittyKeypad[static_cast<std::size_t>(kKeypadIndex[at])], modifiers,
                        false);
  }
  if (const auto press = LetterKey(final)) AddKey(events, WithModifiers(*press, modifiers));
}

// How long the well-formed UTF-8 sequence at the start of `bytes` is: 0 when it is
// not one (a stray byte), -1 when it is cut off at the end.
int Utf8Length(std::string_view bytes, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  codePoint = lead & (0x7Fu >> length);
  for (int k = 1; k < length; ++k) {
    if (static_cast<std::size_t>(k) >= bytes.size()) return -1;
    const auto follower = static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
    if ((follower & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (follower & 0x3Fu);
  }
  constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kLowest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// The one printable ASCII byte or control byte at the start, as a key (and its
// character); with `alt` the key comes with Alt and types nothing.
void AddByte(std::vector<TerminalEvent>& events, unsigned char byte, bool alt) {
  if (byte < 0x20 || byte == 0x7F) return AddControlByte(events, byte, alt);
  KeyPress press = *UsKeyOfCharacter(static_cast<char>(byte));
  press.alt = alt;
  AddKey(events, press);
  if (!alt) AddCharacter(events, byte);
}

constexpr std::size_t kIncomplete = 0;
// The sequence at the start is longer than any the host reads: the rest of it is
// to be skipped as it comes (a string up to its ST, a CSI up to its final byte).
constexpr std::size_t kOverlongString = SIZE_MAX;
constexpr std::size_t kOverlongCsi = SIZE_MAX - 1;

// Decodes the token at the start of `bytes` (never empty), appending its events;
// returns how many bytes it took, or kIncomplete when they end before it does.
std::size_t DecodeOne(std::string_view bytes, std::vector<TerminalEvent>& events) {
  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (byte >= 0x80) {
    char32_t codePoint = 0;
    const int length = Utf8Length(bytes, codePoint);
    if (length < 0) return kIncomplete;
    if (length == 0) return 1;  // a stray byte is dropped
    if (const auto character = Cp437FromUnicode(codePoint)) AddCharacter(events, *character);
    return static_cast<std::size_t>(length);
  }
  if (byte != kEscape) {
    AddByte(events, byte, false);
    return 1;
  }
  if (bytes.size() < 2) return kIncomplete;
  const char kind = bytes[1];
  if (kind == kEscape) {  // Esc, then whatever the second ESC starts
    AddKey(events, Key(scan::kEscape));
    return 1;
  }
  if (kind == '[') {
    // The console's F1-F5: CSI [ A ... CSI [ E.
    if (bytes.size() >= 3 && bytes[2] == '[') {
      if (bytes.size() < 4) return kIncomplete;
      if (bytes[3] >= 'A' && bytes[3] <= 'E') AddKey(events, Key(59 + bytes[3] - 'A'));
      return 4;
    }
    std::size_t at = 2;
    while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
    const std::size_t parametersEnd = at;
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
    if (at >= bytes.size()) return at > kLongestSequence ? kOverlongCsi : kIncomplete;
    const auto final = static_cast<unsigned char>(bytes[at]);
    if (final < 0x40 || final > 0x7E) return at;  // broken off: dropped up to the stray byte
    if (at == parametersEnd) {
      InterpretCsi(bytes.substr(2, parametersEnd - 2), static_cast<char>(final), events);
    }  // sequences with intermediate bytes are none the host asked for
    return at + 1;
  }
  if (kind == 'O') {
    std::size_t at = 2;
    int modifiers = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at < 6) {
      modifiers = modifiers * 10 + (bytes[at] - '0');
      ++at;
    }
    if (at >= bytes.size()) return kIncomplete;
    const auto final = static_cast<unsigned char>(bytes[at]);
    if (final < 0x40 || final > 0x7E) return at;
    InterpretSs3(modifiers, static_cast<char>(final), events);
    return at + 1;
  }
  if (kind == '_' || kind == 'P' || kind == ']' || kind == '^' || kind == 'X') {
    // A string up to ST (ESC \), or BEL for OSC.
    for (std::size_t at = 2; at < bytes.size(); ++at) {
      const bool bell = bytes[at] == '\x07' && kind == ']';
      if (!bell && !(bytes[at] == kEscape && at + 1 < bytes.size() && bytes[at + 1] == '\\')) {
        continue;
      }
      if (kind == '_' && at > 2 && bytes[2] == 'G') {
        AddReply(events, TerminalReply::Kind::kKittyGraphics, {},
                 std::string(bytes.substr(3, at - 3)));
      }
      return bell ? at + 1 : at + 2;
    }
    return bytes.size() > kLongestSequence ? kOverlongString : kIncomplete;
  }
  if (static_cast<unsigned char>(kind) >= 0x80) {  // Esc, then a character
    AddKey(events, Key(scan::kEscape));
    return 1;
  }
  AddByte(events, static_cast<unsigned char>(kind), true);  // Alt with a key
  return 2;
}

}  // namespace

void TerminalInput::Feed(std::string_view bytes, Clock::time_point now,
                         std::vector<TerminalEvent>& events) {
  if (bytes.empty()) return;
  kept_.append(bytes);
  lastByte_ = now;
  std::size_t at = 0;
  while (at < kept_.size()) {
    if (skipping_ != Skipping::kNone) {
      // The rest of an overlong sequence: up to its end, or all there is.
      std::size_t end = std::string::npos;
      if (skipping_ == Skipping::kCsi) {
        for (std::size_t i = at; i < kept_.size() && end == std::string::npos; ++i) {
          if (kept_[i] >= 0x40 && kept_[i] <= 0x7E) end = i + 1;
        }
      } else {
        for (std::size_t i = at; i < kept_.size() && end == std::string::npos; ++i) {
          if (kept_[i] == '\x07') end = i + 1;
          if (kept_[i] == kEscape && i + 1 < kept_.size() && kept_[i + 1] == '\\') end = i + 2;
        }
      }
      if (end == std::string::npos) {
        // An ESC at the very end may be the start of the ST.
        at = kept_.back() == kEscape ? kept_.size() - 1 : kept_.size();
        break;
      }
      skipping_ = Skipping::kNone;
      at = end;
      continue;
    }
    const std::size_t taken = DecodeOne(std::string_view(kept_).substr(at), events);
    if (taken == kIncomplete) break;
    if (taken == kOverlongString || taken == kOverlongCsi) {
      skipping_ = taken == kOverlongCsi ? Skipping::kCsi : Skipping::kString;
      at = kept_.size();
      break;
    }
    at += taken;
  }
  kept_.erase(0, at);
}

std::optional<TerminalInput::Clock::time_point> TerminalInput::Deadline() const {
  if (kept_.empty()) return std::nullopt;
  return lastByte_ + kSequenceTimeout;
}

void TerminalInput::Expire(Clock::time_point now, std::vector<TerminalEvent>& events) {
  if (kept_.empty() || now < lastByte_ + kSequenceTimeout) return;
  if (skipping_ != Skipping::kNone) {  // an ESC that might have begun the ST
    kept_.clear();
    return;
  }
  if (kept_ == "\x1b") {
    AddKey(events, Key(scan::kEscape));
  } else if (kept_.size() == 2 && kept_[0] == kEscape && kept_[1] > 0x20 && kept_[1] < 0x7F) {
    AddByte(events, static_cast<unsigned char>(kept_[1]), true);  // ESC [ is Alt+[ ...
  }
  kept_.clear();
}

}  // namespace vexa
