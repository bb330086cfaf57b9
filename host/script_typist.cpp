/*
 * Strokes pass from the script's groups through one first-in, first-out backlog to the keyboard
 * queue, picking up lock states on the way.
 */
#include "host/script_typist.h"

#include "host/host.h"

namespace vexa {

void ScriptTypist::TypeNextGroup() {
  if (nextGroup_ < script_.groups.size()) {
    const auto& group = script_.groups[nextGroup_++];
    waiting_.insert(waiting_.end(), group.begin(), group.end());
  }
  TypeWhatFits();
}

bool ScriptTypist::TypeWhatFits() {
  const auto& queue = TheMachine().keyboard.queue;
  bool typed = false;
  // Two free places are required whatever the front stroke is, so even a lock toggle waits its
  // turn.
  while (!waiting_.empty() && queue.size() + 2 <= kKeyQueueLimit) {
    Type(waiting_.front());
    waiting_.pop_front();
    typed = true;
  }
  return typed;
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
  // With Num Lock off, a character that needs it is dropped, though its key press has already been
  // delivered.
  if (stroke.character != 0 && (numLock_ || !stroke.characterNeedsNumLock)) {
    DeliverCharacter(stroke.character);
  }
}

}  // namespace vexa
