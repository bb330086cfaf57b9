/*
 * Holds the one FinderState, built on the first TheFinder call.
 */
#include "finder/finder_state.h"

namespace vexa::finder {

FinderState& TheFinder() {
  static FinderState state;
  return state;
}

}  // namespace vexa::finder
