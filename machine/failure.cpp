#include "machine/failure.h"

#include "machine/services.h"

namespace vexa {

void Refuse(const std::string& message) {
  throw Refusal(message);
}

}  // namespace vexa
