#include "host/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/terminal/kitty_graphics.h"
#include "host/terminal/terminal_signals.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {
namespace {

// Milliseconds from now to `until` for poll, rounded up; -1 for none.
int PollTimeout(std::optional<TerminalSession::Clock::time_point> until) {
  if (!until) return -1;
  const auto left = *until - TerminalSession::Clock::now();
  if (left <= TerminalSession::Clock::duration::zero()) return 0;
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(milliseconds, 24LL * 3600 * 1000));
}

// tcsetattr, again where a signal cut it short: a background job is stopped
// there (SIGTTOU) until it is brought to the foreground, and the SIGCONT that
// continues it interrupts the call.
int SetSettings(int descriptor, const termios& settings) {
  for (;;) {
    const int result = tcsetattr(descriptor, TCSANOW, &settings);
    if (result == 0 || errno != EINTR) return result;
  }
}

}  // namespace

std::string TakeScreenSequence() {
  // The alternate screen, colours reset and cleared, the cursor hidden, no autowrap.
  return "\x1b[?1049h\x1b[0m\x1b[2J\x1b[?25l\x1b[?7l";
}

std::string KeyboardSequence(bool kittyKeyboard) {
  // Kitty's protocol pushes flags 1 (disambiguate) on its stack; else DECKPAM and
  // xterm's modifyOtherKeys 2, under which a key with Ctrl (Ctrl+Shift+C, the copy
  // key, above all) comes coded, told from the same key without Shift.
  return kittyKeyboard ? "\x1b[>1u" : "\x1b=\x1b[>4;2m";
}

std::string ClipboardSequence(std::string_view text) {
  // OSC 52 to the clipboard ("c"), the text in base64, ended by ST.
  std::string out = "\x1b]52;c;";
  AppendBase64(out, text);
  out += "\x1b\\";
  return out;
}

std::string GiveBackSequence(bool kittyKeyboard, bool keyboardSet, bool kittyImages,
                             bool titleSaved) {
  // CAN ends any sequence or string a cut-off write left open.
  std::string out = "\x18";
  if (kittyImages) out += KittyDeleteImage(kKittyCursorImageId) + KittyDeleteImage();
  if (titleSaved) out += "\x1b[23;2t";
  if (keyboardSet) out += kittyKeyboard ? "\x1b[<u" : "\x1b>\x1b[>4m";
  out += "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
  return out;
}

TerminalSession::TerminalSession() {
  descriptor_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor_ < 0)
    Refuse(std::string("no terminal to show the screen: ") + std::strerror(errno));
  if (tcgetattr(descriptor_, &saved_) != 0) {
    const int error = errno;
    close(descriptor_);
    descriptor_ = -1;
    Refuse(std::string("cannot read the terminal's settings: ") + std::strerror(error));
  }
}

TerminalSession::~TerminalSession() {
  GiveBack();
  if (descriptor_ >= 0) close(descriptor_);
}

namespace {

termios RawOf(const termios& saved) {
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

void TerminalSession::Take() {
  const termios raw = RawOf(saved_);
  // TCSANOW: keys typed ahead before the run stay to be read.
  if (SetSettings(descriptor_, raw) != 0) {
    Refuse(std::string("cannot set the terminal to raw mode: ") + std::strerror(errno));
  }
  taken_ = true;
  Write(TakeScreenSequence());
  if (keyboardSet_) Write(KeyboardSequence(kittyKeyboard_));
}

TerminalCapabilities TerminalSession::Detect(std::vector<TerminalEvent>& typed) {
  Write(DetectionQueries());
  TerminalInput input;
  TerminalDetection detection;
  const Clock::time_point giveUp = Clock::now() + kDetectionTimeout;
  std::vector<TerminalEvent> events;
  std::string bytes;
  // A stop meanwhile is not kept waiting for a terminal that does not answer.
  while (!detection.Complete() && Clock::now() < giveUp && StopSignal() == 0) {
    Wait(giveUp, {});
    if (!Read(bytes)) break;
    input.Feed(bytes, Clock::now(), events);
    for (const TerminalEvent& event : events) {
      if (event.kind == TerminalEvent::Kind::kReply) {
        detection.Take(event.reply);
      } else {
        typed.push_back(event);
      }
    }
    events.clear();
  }
  return detection.Capabilities(Size());
}

void TerminalSession::UseKeyboard(bool kittyKeyboard) {
  kittyKeyboard_ = kittyKeyboard;
  keyboardSet_ = true;
  if (taken_) Write(KeyboardSequence(kittyKeyboard));
}

void TerminalSession::SetTitle(std::string_view title) {
  if (!taken_) return;
  std::string out;
  if (title.empty()) {
    if (titleSaved_) out = "\x1b[23;2t";
    titleSaved_ = false;
  } else {
    if (!titleSaved_) out = "\x1b[22;2t";
    titleSaved_ = true;
    out += "\x1b]2;";
    for (const char c : title) {
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
    out += "\x1b\\";
  }
  Write(out);
}

void TerminalSession::GiveBack() {
  if (!taken_) return;
  taken_ = false;
  // What is left of a frame is not sent: the last bytes are the screen's return.
  DropPendingOutput();
  std::string sequence = GiveBackSequence(kittyKeyboard_, keyboardSet_, kittyImages_, titleSaved_);
  if (answersQueries_) sequence += kStatusQuery;
  WriteWithin(sequence, std::chrono::seconds(1));
  kittyImages_ = false;
  titleSaved_ = false;
  if (answersQueries_) ReadUntilStatusAnswer();
  SetSettings(descriptor_, saved_);
}

void TerminalSession::ReadUntilStatusAnswer() {
  // Terminals answer in order: once the status comes, every answer has.
  const Clock::time_point giveUp = Clock::now() + kDetectionTimeout;
  std::string read;
  std::string bytes;
  while (read.find(kStatusAnswer) == std::string::npos && Clock::now() < giveUp) {
    pollfd in{descriptor_, POLLIN, 0};
    if (poll(&in, 1, PollTimeout(giveUp)) < 0 && errno != EINTR) return;
    if ((in.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    if (!Read(bytes)) return;
    read += bytes;
    // Only the end can hold a cut-off answer.
    if (read.size() > 64) read.erase(0, read.size() - 64);
  }
}

void TerminalSession::Suspend() {
  const bool wasTaken = taken_;
  GiveBack();
  StopAsSuspended();
  if (wasTaken) Take();
}

void TerminalSession::Resume() {
  if (!taken_) return;
  const termios raw = RawOf(saved_);
  SetSettings(descriptor_, raw);
}

WindowSize TerminalSession::Size() const {
  winsize size{};
  if (ioctl(descriptor_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

void TerminalSession::Write(std::string_view bytes) {
  if (written_ == output_.size()) {
    output_.clear();
    written_ = 0;
  }
  output_.append(bytes);
  Flush();
}

void TerminalSession::DropPendingOutput() {
  // A piece of a sequence already written is ended by GiveBackSequence's CAN and
  // ST, or by the redraw's.
  output_.clear();
  written_ = 0;
}

void TerminalSession::Flush() {
  while (written_ < output_.size()) {
    const ssize_t wrote = write(descriptor_, output_.data() + written_, output_.size() - written_);
    if (wrote > 0) {
      written_ += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The terminal is gone: nothing more can be shown.
    output_.clear();
    written_ = 0;
    return;
  }
}

void TerminalSession::WriteWithin(std::string_view bytes, Clock::duration limit) {
  const Clock::time_point giveUp = Clock::now() + limit;
  output_.assign(bytes);
  written_ = 0;
  Flush();
  while (OutputPending() && Clock::now() < giveUp) {
    pollfd out{descriptor_, POLLOUT, 0};
    if (poll(&out, 1, PollTimeout(giveUp)) < 0 && errno != EINTR) break;
    if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    Flush();
  }
  output_.clear();
  written_ = 0;
}

bool TerminalSession::Read(std::string& bytes) {
  bytes.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(descriptor_, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof buffer) return true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return !bytes.empty();  // end of file or an error (EIO after a hangup): gone
  }
}

void TerminalSession::Wait(std::optional<Clock::time_point> until,
                           std::span<const int> descriptors) {
  std::vector<pollfd> watched;
  watched.push_back({descriptor_, static_cast<short>(POLLIN | (OutputPending() ? POLLOUT : 0)), 0});
  for (const int descriptor : descriptors) {
    if (descriptor >= 0) watched.push_back({descriptor, POLLIN, 0});
  }
  poll(watched.data(), watched.size(), PollTimeout(until));
  if (OutputPending()) Flush();
}

}  // namespace vexa
