// Colour registers loaded from red, green and blue.
#include "kit/color_register.h"

#include <cstdint>

#include "machine/failure.h"
#include "machine/machine.h"
#include "tests/kit/kit_fixture.h"
#include "tests/support/test_names.h"

namespace vexa::test {
namespace {

struct RegisterCase {
  std::int16_t attribute;
  std::int16_t red;
  std::int16_t green;
  std::int16_t blue;
};

class ColorRegisterTest : public KitTest, public ::testing::WithParamInterface<RegisterCase> {};

// The register shows each component where it was given: a packing that mixed up the
// components or their places in the value would show them elsewhere or be refused.
TEST_P(ColorRegisterTest, LoadsTheRegisterAlone) {
  const RegisterCase c = GetParam();
  const auto before = SettledMachine().registers;
  SetColorRegister(c.attribute, c.red, c.green, c.blue);
  for (int n = 0; n < kColorRegisterCount; ++n) {
    const Color expected = n == c.attribute ? Color{static_cast<std::uint8_t>(c.red),
                                                    static_cast<std::uint8_t>(c.green),
                                                    static_cast<std::uint8_t>(c.blue)}
                                            : before[n];
    EXPECT_EQ(SettledMachine().registers[n], expected) << "register " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ColorRegisterTest,
                         ::testing::Values(RegisterCase{1, 63, 0, 0}, RegisterCase{1, 0, 0, 60},
                                           RegisterCase{15, 0, 0, 0}, RegisterCase{0, 63, 63, 63},
                                           RegisterCase{6, 42, 42, 42}, RegisterCase{9, 1, 2, 3},
                                           RegisterCase{14, 0, 63, 0}),
                         [](const ::testing::TestParamInfo<RegisterCase>& info) {
                           const RegisterCase& c = info.param;
                           return "Register" + NamePart(c.attribute) + "_" + NamePart(c.red) + "_" +
                                  NamePart(c.green) + "_" + NamePart(c.blue);
                         });

// Packed, a component of 64 or more would spill into the next one (300 red would
// load red 44 and green 1), and a negative one would borrow from it: both are refused,
// and no register changes.
TEST_F(KitTest, SetColorRegisterRefusesComponentsOutside0To63) {
  const RegisterCase refused[] = {{1, 300, 0, 0}, {1, -256, 2, 0}, {2, 0, 64, 0}, {3, 0, 0, -1}};
  for (const RegisterCase& c : refused) {
    const auto before = SettledMachine().registers;
    EXPECT_THROW(SetColorRegister(c.attribute, c.red, c.green, c.blue), Refusal)
        << c.red << "," << c.green << "," << c.blue;
    EXPECT_EQ(SettledMachine().registers, before);
  }
}

}  // namespace
}  // namespace vexa::test
