// The argument checks several services share; each refuses (failure.h) with the
// name of the operation.
#pragma once

#include <string>

#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/services.h"

namespace vexa {

inline void RequireGraphicsScreen(const char* operation) {
  if (TheMachine().mode != ScreenMode::kGraphics) {
    Refuse(std::string(operation) + ": the graphics screen is not showing");
  }
}

inline void RequireAttribute(const char* operation, int attribute) {
  if (attribute < 0 || attribute >= kColorRegisterCount) {
    Refuse(std::string(operation) + ": attribute " + std::to_string(attribute) + " is not 0 to 15");
  }
}

}  // namespace vexa
