// GIF89a through giflib, written through an output function that counts bytes,
// so that every frame's place in the file is known: when the other screen first
// appears and the picture must grow, the file so far is written again at the new
// size (the first frame drawn again on black, the others moved to the centre).
#include "host/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "machine/clock.h"
#include "machine/render.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

// GIF delays are hundredths of a second; players show shorter delays than this
// as a tenth of a second, so no frame is shorter.
constexpr std::int64_t kShortestDelay = 2;
constexpr std::int64_t kLongestDelay = 65535;
// How long a screen a wait showed is shown at least.
constexpr std::int64_t kHeldDelay = 100;

// The colour index of the black around a screen smaller than the picture. A frame
// that draws any of it has 32 colours: the 16 registers, then black.
constexpr std::uint8_t kSurround = kColorRegisterCount;
constexpr int kColorsWithSurround = 2 * kColorRegisterCount;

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

// `screen` centred on a picture of `width` x `height`, the rest kSurround.
void Compose(const AttributeImage& screen, int width, int height, AttributeImage& picture) {
  picture.width = width;
  picture.height = height;
  if (screen.width == width && screen.height == height) {
    picture.pixels = screen.pixels;
    return;
  }
  picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                        kSurround);
  const int left = (width - screen.width) / 2;
  const int top = (height - screen.height) / 2;
  const auto rowBytes = static_cast<std::size_t>(screen.width);
  for (int y = 0; y < screen.height; ++y) {
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>((top + y) * width + left),
                screen.pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  }
}

struct Rectangle {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

void PutLittleEndian16(unsigned char* at, int value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

int LittleEndian16(const unsigned char* at) {
  return at[0] | at[1] << 8;
}

}  // namespace

struct GifRecorder::State {
  std::string name;  // the file as asked for, for messages
  fs::path target;   // where the complete recording goes
  // An existing file that is no regular file (a device, a FIFO) is written into
  // when the recording is complete, from a file in the temporary folder; any
  // other is replaced by the file written beside it.
  int targetDescriptor = -1;
  std::optional<mode_t> keptMode;  // that of the regular file the recording replaces
  fs::path partialFolder;
  std::string partialStem;
  fs::path partialPath;  // the file being written
  std::FILE* file = nullptr;
  GifFileType* gif = nullptr;
  long written = 0;  // bytes so far
  int writeError = 0;
  bool dropOutput = false;  // for the trailer of a file written again
  bool finished = false;

  std::int64_t startUnits = 0;
  std::int64_t lastUnits = 0;    // the latest time shown
  std::int64_t lastLooked = -1;  // when the screen was last looked at (hundredths)
  std::int64_t heldExtra = 0;    // hundredths added for held screens so far

  // The frame being shown: what it is, since when (hundredths since the start,
  // held time included), and whether a wait showed it.
  ScreenState screen;
  AttributeImage image;
  std::int64_t since = 0;
  bool held = false;

  // The picture's size: the first screen's, then both screens' once both appeared.
  int width = 0;
  int height = 0;
  AttributeImage picture;  // the frame being written, on the whole picture
  // The last frame written, for the part of the next that changed.
  AttributeImage writtenPicture;
  std::array<Color, kColorRegisterCount> writtenRegisters{};
  bool haveWritten = false;

  // The first frame, to write it again when the picture grows, and where the
  // ones after it begin in the file.
  bool haveFirst = false;
  AttributeImage firstScreen;
  std::array<Color, kColorRegisterCount> firstRegisters{};
  int firstDelay = 0;
  long firstEnd = 0;
  std::vector<long> laterDescriptors;  // the image descriptors after the first frame

  int frames = 0;
  std::int64_t totalDelay = 0;

  static int Output(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* state = static_cast<State*>(gif->UserData);
    if (state->dropOutput) return length;
    return state->WriteRaw(bytes, static_cast<std::size_t>(length)) ? length : 0;
  }

  bool WriteRaw(const void* bytes, std::size_t size) {
    if (std::fwrite(bytes, 1, size, file) != size) {
      if (writeError == 0) writeError = errno != 0 ? errno : EIO;
      return false;
    }
    written += static_cast<long>(size);
    return true;
  }

  [[noreturn]] void RefuseWrite(const std::string& what) const {
    Refuse("cannot record " + name + ": " + what);
  }
  [[noreturn]] void RefuseErrno(int error) const { RefuseWrite(std::strerror(error)); }

  void Check(int result, const GifFileType* encoder) const {
    if (writeError != 0) RefuseErrno(writeError);
    if (result == GIF_ERROR) RefuseWrite(GifErrorString(encoder->Error));
  }

  void Flush() {
    if (std::fflush(file) != 0 && writeError == 0) writeError = errno;
    if (writeError != 0) RefuseErrno(writeError);
  }

  // Where the recording goes, and where it is written meanwhile.
  void ChooseTarget(const fs::path& asked) {
    target = asked;
    partialFolder = asked.parent_path().empty() ? fs::path(".") : asked.parent_path();
    partialStem = asked.filename().string();
    struct stat status {};
    if (stat(asked.c_str(), &status) != 0) return;  // to be made (or refused as it is made)
    if (S_ISREG(status.st_mode)) {
      // Replaced only where it could have been written over.
      if (access(asked.c_str(), W_OK) != 0) RefuseErrno(errno);
      keptMode = status.st_mode & 07777;
      std::error_code error;
      // A symbolic link keeps leading to the recording.
      if (const fs::path resolved = fs::canonical(asked, error); !error) {
        target = resolved;
        partialFolder = resolved.parent_path();
        partialStem = resolved.filename().string();
      }
      return;
    }
    targetDescriptor = open(asked.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (targetDescriptor < 0) RefuseErrno(errno);
    fcntl(targetDescriptor, F_SETFL, fcntl(targetDescriptor, F_GETFL) & ~O_NONBLOCK);
    std::error_code error;
    partialFolder = fs::temp_directory_path(error);
    if (error) partialFolder = "/tmp";
    partialStem = "vexa-recording.gif";
  }

  // A new file to write the recording to, made here and by no one else.
  void OpenPartial() {
    static unsigned made = 0;
    for (;;) {
      const fs::path path = partialFolder / (partialStem + "." + std::to_string(getpid()) + "-" +
                                             std::to_string(++made) + ".part");
      const int descriptor =
          open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (descriptor < 0 && errno == EEXIST) continue;
      if (descriptor < 0) RefuseErrno(errno);
      if (keptMode) fchmod(descriptor, *keptMode);
      file = fdopen(descriptor, "w+b");
      if (file == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(path.c_str());
        RefuseErrno(error);
      }
      partialPath = path;
      written = 0;
      return;
    }
  }

  // After a failure: nothing is left of the recording.
  void Abandon() {
    finished = true;
    if (gif != nullptr) {
      dropOutput = true;
      int ignored = 0;
      EGifCloseFile(gif, &ignored);
      gif = nullptr;
    }
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    if (!partialPath.empty()) unlink(partialPath.c_str());
    partialPath.clear();
    if (targetDescriptor >= 0) close(targetDescriptor);
    targetDescriptor = -1;
  }

  void TakeScreen(const Machine& machine) {
    screen.Take(machine);
    RenderAttributes(machine, image);
  }

  // The header: the picture's size, played in a loop.
  void PutHeader(GifFileType* encoder) const {
    EGifSetGifVersion(encoder, true);
    Check(EGifPutScreenDesc(encoder, width, height, 8, 0, nullptr), encoder);
    static const GifByteType kLoopName[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(encoder, APPLICATION_EXT_FUNC_CODE), encoder);
    Check(EGifPutExtensionBlock(encoder, 11, kLoopName), encoder);
    Check(EGifPutExtensionBlock(encoder, 3, kLoopForever), encoder);
    Check(EGifPutExtensionTrailer(encoder), encoder);
  }

  // One frame: `area` of `frame` under `registers`, lasting `delay`. Returns where
  // its image descriptor begins in the file.
  long PutFrame(GifFileType* encoder, int delay, const Rectangle& area,
                const std::array<Color, kColorRegisterCount>& registers,
                const AttributeImage& frame, bool withSurround) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(encoder, GRAPHICS_EXT_FUNC_CODE, 4, extension), encoder);

    std::array<GifColorType, kColorsWithSurround> colors{};  // the surround is black
    for (std::size_t n = 0; n < registers.size(); ++n) {
      colors[n] = {Expand6To8(registers[n].red), Expand6To8(registers[n].green),
                   Expand6To8(registers[n].blue)};
    }
    ColorMapObject* map =
        GifMakeMapObject(withSurround ? kColorsWithSurround : kColorRegisterCount, colors.data());
    if (map == nullptr) RefuseWrite("out of memory");
    const long descriptor = written;
    const int described =
        EGifPutImageDesc(encoder, area.left, area.top, area.width, area.height, false, map);
    GifFreeMapObject(map);
    Check(described, encoder);
    for (int y = area.top; y < area.top + area.height; ++y) {
      auto* row = const_cast<GifPixelType*>(frame.pixels.data()) +
                  static_cast<std::size_t>(y * frame.width + area.left);
      Check(EGifPutLine(encoder, row, area.width), encoder);
    }
    return descriptor;
  }

  // The smallest rectangle that holds every pixel that looks different from the
  // frame written last: pixels of another attribute, and pixels whose colour
  // register changed; the whole picture for the first frame. An unchanged frame
  // still sends one pixel.
  Rectangle ChangedArea() const {
    if (!haveWritten || writtenPicture.width != picture.width ||
        writtenPicture.height != picture.height) {
      return {0, 0, picture.width, picture.height};
    }
    std::vector<int> recoloured;  // the registers whose colour changed
    for (int n = 0; n < kColorRegisterCount; ++n) {
      const auto register_ = static_cast<std::size_t>(n);
      if (writtenRegisters[register_] != screen.registers[register_]) recoloured.push_back(n);
    }
    const auto rowWidth = static_cast<std::size_t>(picture.width);
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * rowWidth;
      const std::uint8_t* now = picture.pixels.data() + row;
      const std::uint8_t* before = writtenPicture.pixels.data() + row;
      std::size_t first = rowWidth;
      std::size_t last = 0;
      if (std::memcmp(now, before, rowWidth) != 0) {
        first = 0;
        while (now[first] == before[first]) ++first;
        last = rowWidth - 1;
        while (now[last] == before[last]) --last;
      }
      for (const int attribute : recoloured) {
        const void* found = std::memchr(now, attribute, rowWidth);
        if (found == nullptr) continue;
        first = std::min(first,
                         static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - now));
        const void* lastFound = memrchr(now, attribute, rowWidth);
        last = std::max(
            last, static_cast<std::size_t>(static_cast<const std::uint8_t*>(lastFound) - now));
      }
      if (first == rowWidth) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, static_cast<int>(first));
      right = std::max(right, static_cast<int>(last));
    }
    if (bottom < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
  }

  // Whether `area` lies on the screen shown, centred on the picture.
  bool OnTheScreen(const Rectangle& area) const {
    const int left = (width - image.width) / 2;
    const int top = (height - image.height) / 2;
    return area.left >= left && area.top >= top && area.left + area.width <= left + image.width &&
           area.top + area.height <= top + image.height;
  }

  // Writes the file so far again for a picture of `newWidth` x `newHeight`: the
  // header, the first frame on the new picture (black around it), and every frame
  // after it as it was, moved to the centre.
  void Grow(int newWidth, int newHeight) {
    Flush();
    std::FILE* const old = file;
    const fs::path oldPath = partialPath;
    const long oldEnd = written;
    file = nullptr;
    partialPath.clear();
    try {
      OpenPartial();
      const int shiftLeft = (newWidth - width) / 2;
      const int shiftTop = (newHeight - height) / 2;
      width = newWidth;
      height = newHeight;
      int error = 0;
      GifFileType* head = EGifOpen(this, &State::Output, &error);
      if (head == nullptr) RefuseWrite(GifErrorString(error));
      try {
        PutHeader(head);
        if (haveFirst) {
          Compose(firstScreen, width, height, picture);
          PutFrame(head, firstDelay, {0, 0, width, height}, firstRegisters, picture,
                   width != firstScreen.width || height != firstScreen.height);
        }
      } catch (...) {
        dropOutput = true;
        EGifCloseFile(head, &error);
        dropOutput = false;
        throw;
      }
      // Its trailer is the recording's to write, at the end.
      dropOutput = true;
      EGifCloseFile(head, &error);
      dropOutput = false;

      if (haveFirst) {
        for (const long offset : laterDescriptors) {
          unsigned char place[4];
          if (std::fseek(old, offset + 1, SEEK_SET) != 0 || std::fread(place, 1, 4, old) != 4) {
            RefuseErrno(errno != 0 ? errno : EIO);
          }
          PutLittleEndian16(place, LittleEndian16(place) + shiftLeft);
          PutLittleEndian16(place + 2, LittleEndian16(place + 2) + shiftTop);
          if (std::fseek(old, offset + 1, SEEK_SET) != 0 || std::fwrite(place, 1, 4, old) != 4) {
            RefuseErrno(errno != 0 ? errno : EIO);
          }
        }
        if (std::fseek(old, firstEnd, SEEK_SET) != 0) RefuseErrno(errno);
        const long moved = written - firstEnd;
        std::vector<char> buffer(1 << 16);
        for (long left = oldEnd - firstEnd; left > 0;) {
          const std::size_t want = static_cast<std::size_t>(std::min<long>(left, 1 << 16));
          if (std::fread(buffer.data(), 1, want, old) != want)
            RefuseErrno(errno != 0 ? errno : EIO);
          if (!WriteRaw(buffer.data(), want)) RefuseErrno(writeError);
          left -= static_cast<long>(want);
        }
        for (long& offset : laterDescriptors) offset += moved;
        firstEnd += moved;
      }
      Flush();
    } catch (...) {
      std::fclose(old);
      unlink(oldPath.c_str());
      throw;
    }
    std::fclose(old);
    unlink(oldPath.c_str());
    gif->SWidth = width;
    gif->SHeight = height;
    if (haveWritten) {
      AttributeImage before;
      Compose(writtenPicture, width, height, before);
      writtenPicture = std::move(before);
    }
  }

  // Writes the frame being shown with `delay`.
  void WriteFrame(std::int64_t delay) {
    while (delay > 0) {
      const std::int64_t part = std::min(delay, kLongestDelay);
      delay -= part;
      WriteOneFrame(static_cast<int>(part));
    }
  }

  void WriteOneFrame(int delay) {
    if (!haveFirst && (image.width != width || image.height != height)) {
      // Nothing shown yet: the picture is this screen's size.
      Grow(image.width, image.height);
    } else if (image.width > width || image.height > height) {
      Grow(std::max(width, image.width), std::max(height, image.height));
    }
    Compose(image, width, height, picture);
    const Rectangle area = ChangedArea();
    const long descriptor =
        PutFrame(gif, delay, area, screen.registers, picture, !OnTheScreen(area));
    if (!haveFirst) {
      haveFirst = true;
      firstScreen = image;
      firstRegisters = screen.registers;
      firstDelay = delay;
      firstEnd = written;
    } else {
      laterDescriptors.push_back(descriptor);
    }
    std::swap(writtenPicture, picture);
    writtenRegisters = screen.registers;
    haveWritten = true;
    ++frames;
    totalDelay += delay;
  }

  void Look(const Machine& machine, std::int64_t units, bool inPassing, bool holds) {
    lastUnits = std::max(lastUnits, units);
    std::int64_t now = HundredthsFromUnits(units - startUnits) + heldExtra;
    if (finished || (inPassing && now == lastLooked)) return;
    lastLooked = now;
    if (screen.Shows(machine)) {
      held = held || holds;
      return;
    }
    std::int64_t shown = now - since;
    if (held && shown < kHeldDelay) {
      heldExtra += kHeldDelay - shown;
      shown = kHeldDelay;
      now = since + kHeldDelay;
    } else if (shown < kShortestDelay) {
      // Too short to be seen: the new state takes this frame's place.
      TakeScreen(machine);
      held = holds;
      return;
    }
    WriteFrame(shown);
    TakeScreen(machine);
    since = now;
    held = holds;
  }

  // Completes the file and gives it the name asked for.
  void Complete() {
    int error = 0;
    const int closed = EGifCloseFile(gif, &error);
    gif = nullptr;
    if (writeError != 0) RefuseErrno(writeError);
    if (closed == GIF_ERROR) RefuseWrite(GifErrorString(error));
    Flush();
    if (targetDescriptor >= 0) {
      CopyToTarget();
      return;
    }
    const bool closedWell = std::fclose(file) == 0;
    file = nullptr;
    if (!closedWell || std::rename(partialPath.c_str(), target.c_str()) != 0) RefuseErrno(errno);
    partialPath.clear();
  }

  void CopyToTarget() {
    if (std::fseek(file, 0, SEEK_SET) != 0) RefuseErrno(errno);
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
      if (got == 0) {
        if (std::ferror(file)) RefuseErrno(errno != 0 ? errno : EIO);
        break;
      }
      for (std::size_t done = 0; done < got;) {
        const ssize_t put = write(targetDescriptor, buffer.data() + done, got - done);
        if (put < 0 && errno == EINTR && StopSignal() == 0) continue;
        if (put < 0) RefuseErrno(errno);
        done += static_cast<std::size_t>(put);
      }
    }
    std::fclose(file);
    file = nullptr;
    unlink(partialPath.c_str());
    partialPath.clear();
    const int descriptor = targetDescriptor;
    targetDescriptor = -1;
    if (close(descriptor) != 0) RefuseErrno(errno);
  }
};

GifRecorder::GifRecorder(const std::filesystem::path& file, const Machine& machine,
                         std::int64_t units)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.name = file.string();
  try {
    state.ChooseTarget(file);
    state.OpenPartial();
    int error = 0;
    state.gif = EGifOpen(&state, &State::Output, &error);
    if (state.gif == nullptr) state.RefuseWrite(GifErrorString(error));
    state.startUnits = units;
    state.lastUnits = units;
    state.TakeScreen(machine);
    // The size is that of the first screen until the other appears.
    state.width = state.image.width;
    state.height = state.image.height;
    state.PutHeader(state.gif);
    // A file that cannot be written is found out now, not frames later.
    state.Flush();
  } catch (...) {
    state.Abandon();
    throw;
  }
}

GifRecorder::~GifRecorder() {
  if (state_->finished) return;
  try {
    Finish(state_->lastUnits);
  } catch (...) {
    // Already removed: nothing can be done.
  }
}

void GifRecorder::Sample(const Machine& machine, std::int64_t units, bool inPassing) {
  try {
    state_->Look(machine, units, inPassing, false);
  } catch (...) {
    state_->Abandon();
    throw;
  }
}

void GifRecorder::Hold(const Machine& machine, std::int64_t units) {
  try {
    state_->Look(machine, units, false, true);
  } catch (...) {
    state_->Abandon();
    throw;
  }
}

void GifRecorder::Finish(std::int64_t units) {
  State& state = *state_;
  if (state.finished) return;
  try {
    std::int64_t delay =
        HundredthsFromUnits(units - state.startUnits) + state.heldExtra - state.since;
    if (state.held && delay < kHeldDelay) {
      state.heldExtra += kHeldDelay - delay;
      delay = kHeldDelay;
    }
    // A last state that was never shown is left out, unless it is the only one.
    if (delay > 0 || state.frames == 0) state.WriteFrame(std::max<std::int64_t>(delay, 1));
    state.finished = true;
    state.Complete();
  } catch (...) {
    state.Abandon();
    throw;
  }
}

int GifRecorder::FrameCount() const {
  return state_->frames;
}

std::int64_t GifRecorder::TotalDelay() const {
  return state_->totalDelay;
}

}  // namespace vexa
