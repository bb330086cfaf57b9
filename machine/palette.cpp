// The colour registers: loading one, and loading the defaults back.
#include <string>

#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/service_checks.h"
#include "machine/services.h"

namespace vexa {

namespace {

// A register load costs time only when it changes what the register holds.
void LoadRegister(int attribute, const Color& color) {
  // Registers change no pixel: lettering held back stays held.
  Color& target = TheMachine().registers[static_cast<std::size_t>(attribute)];
  if (target == color) return;
  target = color;
  ChargeRegisterLoad();
}

// The refusals of SetPalette, out of its way.
[[noreturn, gnu::noinline, gnu::cold]] void RefusePalette(int attribute, std::int64_t value) {
  RequireAttribute("SetPalette", attribute);
  Refuse("SetPalette: value " + std::to_string(value) +
         " is not red + 256 green + 65536 blue with each 0 to 63");
}

}  // namespace

void RestoreDefaultColors() {
  for (int attribute = 0; attribute < kColorRegisterCount; ++attribute) {
    LoadRegister(attribute, DefaultColors()[static_cast<std::size_t>(attribute)]);
  }
}

// Lettering loads its two registers before every line, mostly with what they
// already hold: the common case is a compare and nothing more.
void SetPalette(int attribute, std::int64_t value) {
  // A colour is 0 to 63 in each of the value's three low bytes and nothing above.
  if (attribute < 0 || attribute >= kColorRegisterCount || (value & ~std::int64_t{0x3F3F3F}) != 0) {
    RefusePalette(attribute, value);
  }
  const Color& held = TheMachine().registers[static_cast<std::size_t>(attribute)];
  if ((held.red | held.green << 8 | held.blue << 16) == value) return;
  LoadRegister(attribute,
               Color{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                     static_cast<std::uint8_t>(value >> 16)});
}

}  // namespace vexa
