// Types a key script as a person would: group 0 at once, each later group as a
// wait of the program begins, keys going down with the lock states the script's
// toggles have set. The headless host types nothing else; the web host types a
// script from the page's address before the person at the keyboard takes over.
#pragma once

#include <cstddef>
#include <utility>

#include "host/key_script.h"

namespace vexa {

class ScriptTypist {
 public:
  explicit ScriptTypist(KeyScript script) : script_(std::move(script)) {}

  // Delivers the next group (DeliverKey, DeliverCharacter), if one is left.
  void TypeNextGroup();

  // True when every group has been typed.
  bool Exhausted() const { return nextGroup_ >= script_.groups.size(); }

 private:
  void Type(const ScriptedStroke& stroke);

  KeyScript script_;
  std::size_t nextGroup_ = 0;
  bool numLock_ = false;
  bool capsLock_ = false;
  bool scrollLock_ = false;
};

}  // namespace vexa
