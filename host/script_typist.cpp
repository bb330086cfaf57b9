#include "host/script_typist.h"

#include "host/host.h"

namespace vexa {

void ScriptTypist::TypeNextGroup() {
  if (Exhausted()) return;
  for (const ScriptedStroke& stroke : script_.groups[nextGroup_]) Type(stroke);
  ++nextGroup_;
}

void ScriptTypist::Type(const ScriptedStroke& stroke) {
  numLock_ ^= stroke.togglesNumLock;
  capsLock_ ^= stroke.togglesCapsLock;
  scrollLock_ ^= stroke.togglesScrollLock;
  if (stroke.togglesNumLock || stroke.togglesCapsLock || stroke.togglesScrollLock) return;

  KeyPress press = stroke.press;
  press.numLock = numLock_;
  press.capsLock = capsLock_;
  press.scrollLock = scrollLock_;
  DeliverKey(press);
  if (stroke.character != 0 && (numLock_ || !stroke.characterNeedsNumLock)) {
    DeliverCharacter(stroke.character);
  }
}

}  // namespace vexa
