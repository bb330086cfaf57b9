// Types a key script as a person would: group 0 at once, each later group as a
// wait of the program begins, keys going down with the lock states the script's
// toggles have set. The headless host types nothing else; the web host types a
// script from the page's address before the person at the keyboard takes over.
//
// A group is typed as far as the keyboard queue has room (a stroke may add two
// entries, its key and its character); the rest waits, in order, until the program
// has taken keys and the host types again (TypeWhatFits), so a group of any length
// arrives whole.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

#include "host/key_script.h"

namespace vexa {

class ScriptTypist {
 public:
  explicit ScriptTypist(KeyScript script) : script_(std::move(script)) {}

  // Delivers the next group (DeliverKey, DeliverCharacter), if one is left, after
  // what is left of the groups before, as far as the queue has room.
  void TypeNextGroup();

  // Delivers what is left of the groups typed so far, as far as the queue has
  // room; true when it delivered a stroke.
  bool TypeWhatFits();

  // True when every group has been typed whole.
  bool Exhausted() const { return nextGroup_ >= script_.groups.size() && waiting_.empty(); }

 private:
  void Type(const ScriptedStroke& stroke);

  KeyScript script_;
  std::size_t nextGroup_ = 0;
  std::deque<ScriptedStroke> waiting_;  // strokes of typed groups the queue had no room for
  bool numLock_ = false;
  bool capsLock_ = false;
  bool scrollLock_ = false;
};

}  // namespace vexa
