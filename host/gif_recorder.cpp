// GIF89a through giflib, written through an output function that counts bytes so
// that the picture's size and the frames' places can be set at the end, when the
// recording knows which screens it holds.
#include "host/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/render.h"
#include "machine/services.h"

namespace vexa {
namespace {

// GIF delays are hundredths of a second; players show shorter delays than this
// as a tenth of a second, so no frame is shorter.
constexpr std::int64_t kShortestDelay = 2;
constexpr std::int64_t kLongestDelay = 65535;

std::int64_t HundredthsFromUnits(std::int64_t units) {
  return units / kUnitsPerSecond * 100 + units % kUnitsPerSecond * 100 / kUnitsPerSecond;
}

// The screen as the machine holds it, to tell whether it changed.
struct ScreenState {
  ScreenMode mode = ScreenMode::kText;
  std::array<Color, kColorRegisterCount> registers{};
  decltype(GraphicsScreen::pixels) pixels{};
  decltype(TextScreen::cells) cells{};

  bool Shows(const Machine& machine) const {
    if (machine.mode != mode || machine.registers != registers) return false;
    if (mode == ScreenMode::kGraphics) {
      return std::memcmp(machine.graphics.pixels.data(), pixels.data(), pixels.size()) == 0;
    }
    return machine.text.cells == cells;
  }

  void Take(const Machine& machine) {
    mode = machine.mode;
    registers = machine.registers;
    if (mode == ScreenMode::kGraphics) {
      pixels = machine.graphics.pixels;
    } else {
      cells = machine.text.cells;
    }
  }
};

// Where a frame's image descriptor is in the file, to centre it at the end.
struct Placement {
  long offset = 0;  // of the descriptor's separator byte
  int left = 0;
  int top = 0;
  int screenWidth = 0;
  int screenHeight = 0;
};

void PutLittleEndian16(unsigned char* at, int value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

}  // namespace

struct GifRecorder::State {
  std::string name;  // the file, for messages
  std::FILE* file = nullptr;
  GifFileType* gif = nullptr;
  long written = 0;  // bytes so far
  bool writeFailed = false;
  std::int64_t startUnits = 0;
  std::int64_t lastUnits = 0;    // the latest time shown
  std::int64_t lastLooked = -1;  // when the screen was last looked at (hundredths)
  bool finished = false;

  // The frame being shown: what it is and since when (hundredths since the start).
  ScreenState screen;
  AttributeImage image;
  std::int64_t since = 0;

  // The last frame written, for the part of the next that changed.
  AttributeImage writtenImage;
  std::array<Color, kColorRegisterCount> writtenRegisters{};
  bool haveWritten = false;

  std::vector<Placement> placements;
  int frames = 0;
  std::int64_t totalDelay = 0;
  int headerWidth = 0;  // the picture's size as the header was first written
  int headerHeight = 0;

  static int Output(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* state = static_cast<State*>(gif->UserData);
    const auto size = static_cast<std::size_t>(length);
    if (std::fwrite(bytes, 1, size, state->file) != size) {
      state->writeFailed = true;
      return 0;
    }
    state->written += length;
    return length;
  }

  [[noreturn]] void RefuseWrite(const std::string& what) const {
    Refuse("cannot record " + name + ": " + what);
  }

  void Check(int result) const {
    if (result == GIF_ERROR || writeFailed) {
      RefuseWrite(writeFailed ? std::strerror(errno) : GifErrorString(gif->Error));
    }
  }

  void TakeScreen(const Machine& machine) {
    screen.Take(machine);
    RenderAttributes(machine, image);
  }

  // The smallest rectangle that holds every pixel that looks different from the
  // frame written last: pixels of another attribute, and pixels whose colour
  // register changed; the whole frame where the size changed. (left, top, width,
  // height); an unchanged frame still sends one pixel.
  std::array<int, 4> ChangedArea() const {
    if (!haveWritten || writtenImage.width != image.width || writtenImage.height != image.height) {
      return {0, 0, image.width, image.height};
    }
    std::vector<int> recoloured;  // the registers whose colour changed
    for (int n = 0; n < kColorRegisterCount; ++n) {
      const auto register_ = static_cast<std::size_t>(n);
      if (writtenRegisters[register_] != screen.registers[register_]) recoloured.push_back(n);
    }
    const auto width = static_cast<std::size_t>(image.width);
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * width;
      const std::uint8_t* now = image.pixels.data() + row;
      const std::uint8_t* before = writtenImage.pixels.data() + row;
      std::size_t first = width;
      std::size_t last = 0;
      if (std::memcmp(now, before, width) != 0) {
        first = 0;
        while (now[first] == before[first]) ++first;
        last = width - 1;
        while (now[last] == before[last]) --last;
      }
      for (const int attribute : recoloured) {
        const void* found = std::memchr(now, attribute, width);
        if (found == nullptr) continue;
        first = std::min(first,
                         static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - now));
        const void* lastFound = memrchr(now, attribute, width);
        last = std::max(
            last, static_cast<std::size_t>(static_cast<const std::uint8_t*>(lastFound) - now));
      }
      if (first == width) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, static_cast<int>(first));
      right = std::max(right, static_cast<int>(last));
    }
    if (bottom < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
  }

  // Writes the frame being shown with `delay`; `cleared` when the next frame is
  // of another size, so that this one is taken away first.
  void WriteFrame(std::int64_t delay, bool cleared) {
    while (delay > 0) {
      const std::int64_t part = std::min(delay, kLongestDelay);
      delay -= part;
      WriteOneFrame(static_cast<int>(part), cleared && delay == 0);
    }
  }

  void WriteOneFrame(int delay, bool cleared) {
    GraphicsControlBlock control{};
    control.DisposalMode = cleared ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension));

    std::array<GifColorType, kColorRegisterCount> colors{};
    for (std::size_t n = 0; n < colors.size(); ++n) {
      colors[n] = {Expand6To8(screen.registers[n].red), Expand6To8(screen.registers[n].green),
                   Expand6To8(screen.registers[n].blue)};
    }
    ColorMapObject* map = GifMakeMapObject(kColorRegisterCount, colors.data());
    if (map == nullptr) RefuseWrite("out of memory");
    const auto [left, top, width, height] = ChangedArea();
    placements.push_back({written, left, top, image.width, image.height});
    const int described = EGifPutImageDesc(gif, left, top, width, height, false, map);
    GifFreeMapObject(map);
    Check(described);
    for (int y = top; y < top + height; ++y) {
      auto* row = image.pixels.data() + static_cast<std::size_t>(y * image.width + left);
      Check(EGifPutLine(gif, row, width));
    }
    writtenImage = image;
    writtenRegisters = screen.registers;
    haveWritten = !cleared;
    ++frames;
    totalDelay += delay;
  }

  // Completes the file: the trailer, then the picture's size and the frames'
  // places where the recording holds screens of two sizes.
  void Close() {
    if (gif != nullptr) {
      int error = 0;
      const int closed = EGifCloseFile(gif, &error);
      gif = nullptr;
      if (closed == GIF_ERROR || writeFailed) {
        RefuseWrite(writeFailed ? std::strerror(errno) : GifErrorString(error));
      }
    }
    int width = 0;
    int height = 0;
    for (const Placement& placement : placements) {
      width = std::max(width, placement.screenWidth);
      height = std::max(height, placement.screenHeight);
    }
    const bool mixed = width != headerWidth || height != headerHeight ||
                       std::any_of(placements.begin(), placements.end(), [&](const Placement& p) {
                         return p.screenWidth != width || p.screenHeight != height;
                       });
    bool patched = true;
    if (mixed) {
      unsigned char size[4];
      PutLittleEndian16(size, width);
      PutLittleEndian16(size + 2, height);
      patched = std::fseek(file, 6, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file) == 4;
      for (const Placement& placement : placements) {
        if (!patched) break;
        unsigned char place[4];
        PutLittleEndian16(place, placement.left + (width - placement.screenWidth) / 2);
        PutLittleEndian16(place + 2, placement.top + (height - placement.screenHeight) / 2);
        patched = std::fseek(file, placement.offset + 1, SEEK_SET) == 0 &&
                  std::fwrite(place, 1, 4, file) == 4;
      }
    }
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!patched || !closed) RefuseWrite(std::strerror(errno));
  }
};

GifRecorder::GifRecorder(const std::filesystem::path& file, const Machine& machine,
                         std::int64_t units)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.name = file.string();
  state.file = std::fopen(file.c_str(), "w+b");
  if (state.file == nullptr) state.RefuseWrite(std::strerror(errno));
  int error = 0;
  state.gif = EGifOpen(&state, &State::Output, &error);
  if (state.gif == nullptr) {
    std::fclose(state.file);
    state.file = nullptr;
    state.RefuseWrite(GifErrorString(error));
  }
  state.startUnits = units;
  state.lastUnits = units;
  state.TakeScreen(machine);
  try {
    // The size is that of the first screen until the end says otherwise.
    EGifSetGifVersion(state.gif, true);
    state.headerWidth = state.image.width;
    state.headerHeight = state.image.height;
    state.Check(EGifPutScreenDesc(state.gif, state.image.width, state.image.height, 8, 0, nullptr));
    // Played in a loop.
    static const GifByteType kLoopName[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    state.Check(EGifPutExtensionLeader(state.gif, APPLICATION_EXT_FUNC_CODE));
    state.Check(EGifPutExtensionBlock(state.gif, 11, kLoopName));
    state.Check(EGifPutExtensionBlock(state.gif, 3, kLoopForever));
    state.Check(EGifPutExtensionTrailer(state.gif));
  } catch (...) {
    state.finished = true;
    int ignored = 0;
    EGifCloseFile(state.gif, &ignored);
    std::fclose(state.file);
    throw;
  }
}

GifRecorder::~GifRecorder() {
  if (state_->finished) return;
  try {
    Finish(state_->lastUnits);
  } catch (...) {
    // Already said nothing can be done: the file stays as far as it got.
  }
}

void GifRecorder::Sample(const Machine& machine, std::int64_t units, bool inPassing) {
  State& state = *state_;
  state.lastUnits = std::max(state.lastUnits, units);
  const std::int64_t now = HundredthsFromUnits(units - state.startUnits);
  if (state.finished || (inPassing && now == state.lastLooked)) return;
  state.lastLooked = now;
  if (state.screen.Shows(machine)) return;
  if (now - state.since < kShortestDelay) {
    // Too short to be seen: the new state takes this frame's place.
    state.TakeScreen(machine);
    return;
  }
  const bool sizeChanges = machine.mode != state.screen.mode;
  state.WriteFrame(now - state.since, sizeChanges);
  state.TakeScreen(machine);
  state.since = now;
}

void GifRecorder::Finish(std::int64_t units) {
  State& state = *state_;
  if (state.finished) return;
  state.finished = true;
  try {
    const std::int64_t delay = HundredthsFromUnits(units - state.startUnits) - state.since;
    // A last state that was never shown is left out, unless it is the only one.
    if (delay > 0 || state.frames == 0) state.WriteFrame(std::max<std::int64_t>(delay, 1), false);
  } catch (...) {
    int ignored = 0;
    if (state.gif != nullptr) EGifCloseFile(state.gif, &ignored);
    std::fclose(state.file);
    throw;
  }
  state.Close();
}

int GifRecorder::FrameCount() const {
  return state_->frames;
}

std::int64_t GifRecorder::TotalDelay() const {
  return state_->totalDelay;
}

}  // namespace vexa
