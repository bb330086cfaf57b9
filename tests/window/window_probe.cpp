// A program on the machine's services for the real-window test. It draws a fixed
// graphics screen, writes the headless picture of that screen to the PNG named on
// its command line, then reports what arrives from the keyboard, one line each on
// standard output:
//   ready                                  the screen is drawn and the picture written
//   trap N                                 an enabled trap took its key
//   key S [ext] [shift] [ctrl] [alt] [num] [caps] [scroll]
//                                          a key went down: its scan code, then what was set
//   char C                                 a character was typed (code page 437)
//   reading / line TEXT                    F2 reads a line at row 28, column 10
//   pausing / paused                       F3 pauses for 1 s (a key ends it early)
//   fading / faded                         F4 loads a register 60 times (0.42 s of
//                                          emulated drawing time), ending as it began
//   beaming / beamed                       F6 flashes a white beam 1000 times, each held
//                                          by a busy count and then drawn over again
//                                          (1.8 s of emulated time), ending as it began
//   text                                   F7 shows a text screen and writes its
//                                          headless picture beside PICTURE as .text.png
// Esc ends it. The traps are the finder's: 19 Down, 20 Up, 21 Enter.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "host/png_writer.h"
#include "host/run_program.h"
#include "machine/emulated_time.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/render.h"
#include "machine/services.h"

namespace {

using namespace vexa;

constexpr int kDownTrap = 19;
constexpr int kUpTrap = 20;
constexpr int kEnterTrap = 21;
constexpr int kF2 = 60;
constexpr int kF3 = 61;
constexpr int kF4 = 62;
constexpr int kF6 = 64;
constexpr int kF7 = 65;
constexpr int kFadedRegister = 5;
constexpr std::int64_t kFadedColor = 63 + 256 * 32 + 65536 * 8;

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Described(const QueuedKey& entry) {
  if (entry.isCharacter) return "char " + std::to_string(entry.character);
  const KeyPress& press = entry.press;
  std::string line = "key " + std::to_string(press.scanCode);
  const std::pair<bool, const char*> flags[] = {
      {press.extended, " ext"},     {press.shift, " shift"}, {press.ctrl, " ctrl"},
      {press.alt, " alt"},          {press.numLock, " num"}, {press.capsLock, " caps"},
      {press.scrollLock, " scroll"}};
  for (const auto& [set, name] : flags) {
    if (set) line += name;
  }
  return line;
}

// Several attributes, one of them through a reloaded register, lines, a circle and text.
void DrawScreen() {
  SetGraphicsMode();
  FillBox(0, 0, 639, 479, 1);
  FillBox(40, 30, 299, 209, 4);
  DrawBox(40, 30, 299, 209, 14);
  SetPalette(kFadedRegister, kFadedColor);
  FillBox(360, 40, 600, 200, kFadedRegister);
  DrawLine(0, 0, 639, 479, 15);
  DrawLine(639, 0, 0, 479, 10);
  DrawCircle(480, 320, 90, 13);
  LocateCursor(16, 6);
  SetTextColor(11);
  PrintText("Window probe: \xB3\xC4\xDB\xC0\xD9 0123456789", true);
  SetTextColor(14);
  PrintText("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz", false);
}

void ReadOneLine() {
  DisableKeyTrap(kEnterTrap);  // Enter must reach the line
  LocateCursor(28, 10);
  SetTextColor(14);
  Report("reading");
  Report("line " + ReadLine());
  EnableKeyTrap(kEnterTrap);
}

void PauseOneSecond() {
  Report("pausing");
  Pause(1);
  Report("paused");
}

// A ramp of the red component down and back up: 60 loads that each change the register.
void Fade() {
  Report("fading");
  for (int step = 1; step <= 60; ++step) {
    const int red = 63 - (step <= 30 ? step : 60 - step);
    SetPalette(kFadedRegister, kFadedColor - 63 + red);
  }
  Report("faded");
}

// A white line on a stretch of the background, shown while a busy count holds it
// and then drawn in the background colour again, as a demo's beam is: a frame
// shown after the pacing sleep shows the beam.
void Beam() {
  Report("beaming");
  for (int beam = 0; beam < 1000; ++beam) {
    DrawLine(100, 460, 400, 460, 15);
    BusyCount(100);
    DrawLine(100, 460, 400, 460, 1);
  }
  Report("beamed");
}

// The text screen in several colours, with line drawing that runs into the ninth
// column of its cells; its headless picture goes beside the graphics one.
void ShowTextScreen(const std::filesystem::path& picture) {
  SetTextMode();
  for (int row = 1; row <= 25; ++row) {
    LocateCursor(row, 1);
    SetTextColor(row % 15 + 1);
    PrintText("\xDA\xC4\xC4\xBF Text row " + std::to_string(row) + " \xB3\xDB\xB0 ABC xyz 0123", false);
  }
  RgbImage image;
  RenderScreen(TheMachine(), image);
  WritePng(std::filesystem::path(picture).replace_extension(".text.png"), image);
  Report("text");
}

void Probe(const std::filesystem::path& picture) {
  DrawScreen();
  RgbImage image;
  RenderScreen(TheMachine(), image);
  WritePng(picture, image);

  DefineKeyTrap(kDownTrap, kTrapExtendedKey, scan::kDown);
  DefineKeyTrap(kUpTrap, kTrapExtendedKey, scan::kUp);
  DefineKeyTrap(kEnterTrap, 0, scan::kEnter);
  for (const int trap : {kDownTrap, kUpTrap, kEnterTrap}) EnableKeyTrap(trap);
  Report("ready");

  for (;;) {
    Pause(0);  // until a key goes down, trapped or not
    while (const auto entry = TakeQueuedKey()) {
      Report(Described(*entry));
      if (entry->isCharacter) continue;
      if (entry->press.scanCode == scan::kEscape) EndProgram();
      if (entry->press.scanCode == kF2) ReadOneLine();
      if (entry->press.scanCode == kF3) PauseOneSecond();
      if (entry->press.scanCode == kF4) Fade();
      if (entry->press.scanCode == kF6) Beam();
      if (entry->press.scanCode == kF7) ShowTextScreen(picture);
    }
    for (const int trap : {kDownTrap, kUpTrap, kEnterTrap}) {
      // A remembered press makes WaitKeyTrap return at once.
      if (TheMachine().keyboard.traps[trap].pressRemembered) {
        Report("trap " + std::to_string(WaitKeyTrap()));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe PICTURE.png\n");
    return 2;
  }
  const std::filesystem::path picture = argv[1];
  return vexa::RunProgram("window_probe", argc, argv, [&picture] { Probe(picture); });
}
