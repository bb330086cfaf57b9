// Lettering with character images: the same pixels, registers, clock and refusals
// as putting each character's block in turn, at every point the screen can be
// seen, and lettering that is drawn over again is held back until then.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/emulated_time.h"
#include "machine/failure.h"
#include "machine/host_link.h"
#include "machine/stop.h"
#include "tests/support/lettering_differential.h"
#include "tests/support/machine_fixture.h"

namespace vexa::test {
namespace {

// Seeded scripts of lettering, looks, fills, colour loads, GetImage, speed changes,
// typeface changes, text output, pauses and mode switches.
TEST(LetteringDifferential, ScriptsSeeTheSameAsPlainPuts) {
  std::mt19937 generator(20240611);
  for (int script = 0; script < 1000; ++script) {
    std::vector<std::uint8_t> bytes(1 + generator() % 400);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    const std::string difference = LetteringDifference(bytes.data(), bytes.size());
    ASSERT_EQ(difference, "") << "script " << script;
  }
}

class LetteringTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    for (int c = 0; c < 256; ++c) {
      // Column x of image c shows attribute (c + x) % 16: a cell drawn over shows.
      ImageBlock& block = blocks_[static_cast<std::size_t>(c)];
      block.words = {7, 10};
      for (int y = 0; y < 10; ++y) {
        std::uint8_t planes[4] = {};
        for (int x = 0; x < 7; ++x) {
          for (int plane = 0; plane < 4; ++plane) {
            if ((c + x) % 16 & (1 << plane)) planes[plane] |= static_cast<std::uint8_t>(0x80 >> x);
          }
        }
        block.words.push_back(static_cast<std::uint16_t>(planes[0] | planes[1] << 8));
        block.words.push_back(static_cast<std::uint16_t>(planes[2] | planes[3] << 8));
      }
    }
    CharacterImages images{};
    for (int c = 'A'; c <= 'Z'; ++c) images[static_cast<std::size_t>(c)] = &blocks_[c];
    SetCharacterImages(images);
  }
  void TearDown() override {
    SetCharacterImages(CharacterImages{});
    GraphicsTest::TearDown();
  }

  std::array<ImageBlock, 256> blocks_;
};

TEST_F(LetteringTest, ARowDrawnOverAgainIsHeldUntilTheScreenIsSeen) {
  PutCharacterImages("LONGER", 452, 2, 6);
  PutCharacterImages("AB?", 452, 2, 6);
  // Nothing is drawn yet as far as the machine itself stands...
  EXPECT_EQ(TheMachine().graphics.pixels[452 * kScreenWidth + 8], 0);
  // ...but whoever looks sees both calls, the second over the first: A and B in
  // cells 1 and 2, then the N, G, E, R of LONGER. Where two cells share a column
  // it shows the one drawn last: B's over N's, G's over N's.
  auto column = [](int x) {
    return static_cast<int>(SettledMachine().graphics.pixels[455 * kScreenWidth + x]);
  };
  EXPECT_EQ(column(8), 'A' % 16);
  EXPECT_EQ(column(14), 'B' % 16);
  EXPECT_EQ(column(20), ('B' + 6) % 16);
  EXPECT_EQ(column(21), ('N' + 1) % 16);
  EXPECT_EQ(column(26), 'G' % 16);
  EXPECT_EQ(column(27), ('G' + 1) % 16);
  EXPECT_EQ(column(44), ('R' + 6) % 16);
  EXPECT_EQ(column(45), 0);
}

// Lines lettered over one another on one row, as a listing's bottom row takes
// them, then looked at: the row shows what putting each line's images in turn
// shows, however the lines' lengths rise and fall and wherever a line holds a
// character without an image.
TEST_F(LetteringTest, LinesOnOneRowShowWhatPuttingEachInTurnShows) {
  auto letters = [](std::size_t length, int shift) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('A' + (i * 7 + shift) % 26);
    return line;
  };
  auto falling = [&](std::size_t from, std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < count; ++k) lines.push_back(letters(from - k, static_cast<int>(k)));
    return lines;
  };
  std::vector<std::string> sawtooth;
  for (int k = 0; k < 30; ++k) {
    sawtooth.push_back(letters(static_cast<std::size_t>(20 + (k * 13) % 37), k));
  }
  std::vector<std::string> fallingThenLonger = falling(60, 20);
  fallingThenLonger.push_back(letters(45, 3));
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } kCases[] = {
      {"lengths falling over twenty lines", falling(60, 20)},
      {"lengths falling, then a line ending within them", fallingThenLonger},
      {"lengths rising", {letters(3, 0), letters(17, 1), letters(40, 2), letters(41, 3)}},
      {"lengths up and down", sawtooth},
      {"a character without an image inside a line",
       {letters(50, 0), letters(30, 1), "ABC?EFGHIJKLMNOPQRSTU?WXYZABCDEFG", letters(10, 2)}},
      {"characters without images at a line's end",
       {letters(40, 0), letters(20, 1) + "????", letters(12, 2) + "?", letters(5, 3)}},
      {"a line of characters without images only", {letters(40, 0), "?????", letters(3, 1)}},
      {"the same line again and again", {letters(33, 4), letters(33, 4), letters(33, 4)}},
  };
  for (const auto& test : kCases) {
    SetSpeed(Speed::kMax);
    SetGraphicsMode();
    ClearScreen();
    for (const std::string& line : test.lines) PutCharacterImages(line, 452, 2, 6);
    const std::vector<std::uint8_t> lettered(SettledMachine().graphics.pixels.begin(),
                                             SettledMachine().graphics.pixels.end());
    ClearScreen();
    for (const std::string& line : test.lines) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 'A' && c <= 'Z') PutImage(2 + 6 * static_cast<double>(i + 1), 452, blocks_[c], 3);
      }
    }
    EXPECT_TRUE(
        std::equal(lettered.begin(), lettered.end(), SettledMachine().graphics.pixels.begin()))
        << test.name;
  }
}

// A host that notes one pixel of the machine, as it stands, at every turn the
// machine gives it.
class LookingHost : public Host {
 public:
  void BeginWait(WaitKind, int) override { Look(); }
  void Pace() override { Look(); }
  void WaitUntil(std::int64_t deadline) override {
    Look();
    if (deadline == kNoDeadline) throw ScriptExhausted{};
    AdvanceClockTo(deadline);
  }
  void HandleEvents() override { Look(); }
  void Finish(EndKind, int) override {}

  std::vector<int> seen;

 private:
  void Look() { seen.push_back(TheMachine().graphics.pixels[455 * kScreenWidth + 8]); }
};

// Lettering held back is drawn before the machine hands the host its turn and
// before the run ends, so that the host and the runner, reading the machine as it
// stands, see it.
TEST_F(LetteringTest, HeldLetteringIsDrawnBeforeTheHostOrTheRunnerLooks) {
  const struct {
    const char* name;
    void (*handOver)();
  } kCases[] = {
      {"a pause", [] { Pause(1); }},
      {"a host's turn",
       [] {
         RequestHostEvents();
         CheckStop();
       }},
      {"a refusal",
       [] {
         try {
           Refuse("refused");
         } catch (const Refusal&) {
         }
       }},
      {"the program's end",
       [] {
         try {
           EndProgram();
         } catch (const ProgramEnd&) {
         }
       }},
      {"a stop",
       [] {
         RequestStop(15);
         try {
           CheckStop();
         } catch (const Stopped&) {
         }
         ResetStopRequests();
       }},
  };
  for (const auto& test : kCases) {
    auto host = std::make_unique<LookingHost>();
    LookingHost& looking = *host;
    InstallHost(std::move(host));
    SetSpeed(Speed::kMax);
    ClearScreen();
    PutCharacterImages("AB", 452, 2, 6);
    PutCharacterImages("AB", 452, 2, 6);
    ASSERT_EQ(TheMachine().graphics.pixels[455 * kScreenWidth + 8], 0) << test.name;
    test.handOver();
    EXPECT_EQ(TheMachine().graphics.pixels[455 * kScreenWidth + 8], 'A' % 16) << test.name;
    for (const int seen : looking.seen) EXPECT_EQ(seen, 'A' % 16) << test.name;
    InstallHost(nullptr);
  }
}

TEST_F(LetteringTest, ChargesWhatPuttingEachBlockCharges) {
  SetSpeed(Speed::kAuthentic);
  const std::int64_t start = ClockUnits();
  PutCharacterImages("ABC?D", 100, 2, 6);
  const std::int64_t lettered = ClockUnits() - start;
  for (const char c : std::string("ABCD")) {
    PutImage(8, 200, blocks_[static_cast<unsigned char>(c)], kPutReplace);
  }
  EXPECT_GT(lettered, 0);
  EXPECT_EQ(lettered, ClockUnits() - start - lettered);
}

}  // namespace
}  // namespace vexa::test
