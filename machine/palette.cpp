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
  Color& target = UnsettledMachine().registers[static_cast<std::size_t>(attribute)];
  if (target == color) return;
  target = color;
  ChargeRegisterLoad();
}

}  // namespace

void RestoreDefaultColors() {
  for (int attribute = 0; attribute < kColorRegisterCount; ++attribute) {
    LoadRegister(attribute, DefaultColors()[static_cast<std::size_t>(attribute)]);
  }
}

void SetPalette(int attribute, std::int64_t value) {
  RequireAttribute("SetPalette", attribute);
  const std::int64_t red = value % 256;
  const std::int64_t green = value / 256 % 256;
  const std::int64_t blue = value / 65536;
  if (value < 0 || red > 63 || green > 63 || blue > 63) {
    Refuse("SetPalette: value " + std::to_string(value) +
           " is not red + 256 green + 65536 blue with each 0 to 63");
  }
  LoadRegister(attribute, Color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                static_cast<std::uint8_t>(blue)});
}

}  // namespace vexa
