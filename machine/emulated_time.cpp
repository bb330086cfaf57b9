// What drawing cost on the PC these programs were made for, charged to the
// machine clock so that fades and sweeps last as long as they did there.
#include "machine/emulated_time.h"

#include <cmath>

#include "machine/host_link.h"
#include "machine/lettering.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {

namespace {

// Every cost of emulated time and what it is tuned for, at the authentic speed as
// the snapshots' ticks measure it:
//
//   what                       ns each  tuned for
//   colour register load     7,000,000  a 60-step ramp of one register: 0.42 s;
//     that changes it                   the panel fade-in (registers 11, 3, 1 a step,
//                                       105 of the 180 loads change one): 0.74 s
//   pixel filled                    60  the title curtain, 154 boxes (1,1)-(635,y) for
//                                       y = 1, 4, ..., 460 and 58 register changes: 1.8 s
//   pixel put or got               180  the demo's drag, 12 times the blocks 350x350,
//                                       290x350 and 639x130: 0.66 s
//   character written          100,000  the loading screen's echo of 2602 picture words,
//                                       mostly "-1 " and " 0 ", 3.6 characters each: 1 s
//   busy-count step             18,000  a count to 100 inside each beam: 1.8 ms
//
// Pixels filled are those of lines, boxes, fills, circles and clears, counted after
// clipping. Every service charges once per operation, never per pixel.
constexpr double kRegisterLoadNs = 7'000'000;
constexpr double kPixelFilledNs = 60;
constexpr double kPixelCopiedNs = 180;
constexpr double kCharacterNs = 100'000;
constexpr double kBusyStepNs = 18'000;

Speed currentSpeed = Speed::kAuthentic;

// Every drawing operation passes here once, at either speed: it is also where a
// stop is seen while the program draws without pacing or waiting.
void Charge(std::int64_t count, double nanosecondsEach) {
  CheckStop();
  if (currentSpeed == Speed::kMax || count <= 0) return;
  const double units =
      static_cast<double>(count) * nanosecondsEach * (static_cast<double>(kUnitsPerSecond) / 1e9);
  TheMachine().clock.units += std::llround(units);
  SettleLettering();
  TheHost().Pace();
}

}  // namespace

void SetSpeed(Speed speed) {
  currentSpeed = speed;
}

bool ChargesTime() {
  return currentSpeed == Speed::kAuthentic;
}

void ChargeRegisterLoad() {
  Charge(1, kRegisterLoadNs);
}
void ChargePixelsFilled(std::int64_t n) {
  Charge(n, kPixelFilledNs);
}
void ChargePixelsCopied(std::int64_t n) {
  Charge(n, kPixelCopiedNs);
}
void ChargeCharacters(std::int64_t n) {
  Charge(n, kCharacterNs);
}
void BusyCount(int steps) {
  Charge(steps, kBusyStepNs);
}

}  // namespace vexa
