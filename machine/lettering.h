// Lettering held back (lettering.cpp): while no time is charged, character images
// put again and again on one row of cells are only recorded, and drawn when
// anything can see the screen. Whatever reads or changes pixels settles the
// machine first (SettledMachine(), machine.h), and so does the machine before it
// hands the host its turn and before the run ends, so every service and every host
// sees the screen as drawing each call in turn would have left it; the services
// that never look at pixels (the colour registers, the clock, the keyboard, the
// lettering itself) use the machine as it stands (TheMachine()).
#pragma once

namespace vexa {

namespace lettering_detail {
inline bool held = false;  // some lettering is recorded and not yet drawn
}  // namespace lettering_detail

// Draws what is held back, if anything.
void SettleHeldLettering();
inline void SettleLettering() {
  if (lettering_detail::held) SettleHeldLettering();
}

}  // namespace vexa
