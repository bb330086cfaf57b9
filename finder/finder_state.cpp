#include "finder/finder_state.h"

namespace vexa::finder {

FinderState& Finder() {
  static FinderState state;
  return state;
}

}  // namespace vexa::finder
