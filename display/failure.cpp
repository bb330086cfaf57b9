/*
 * Reports a failure by throwing a Refusal, so control never returns to the caller.
 */
#include "display/failure.h"

namespace vexa {

void Refuse(const std::string& message) {
  throw Refusal(message);
}

}  // namespace vexa
