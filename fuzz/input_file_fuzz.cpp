// The input file's reader against the line rules, written out here on their own
// (the model), however the file's bytes come: in reads of any size, with reads
// interrupted (EINTR) or not yet possible (EAGAIN) on the way, with a read that
// fails (EIO) or a stop requested somewhere.
//
// The line rules: bytes in file order, NUL bytes left out as if they were not
// there, the file ending at its end or at its first Ctrl-Z. A carriage return ends
// a line, unless it follows a line feed of that line, and a line feed right after
// the carriage return that ended a line is skipped. A last line without a carriage
// return counts when it is not empty.
//
// A failed read is refused ("cannot read NAME: Input/output error") and a stop
// ends the reading (Stopped) at the first read the reader makes after it: the
// lines read before are exactly the lines the bytes given so far end.
//
// The input: byte 0 says how many times the file is its data over again (1-32, so
// that lines cross the reader's blocks), byte 1 how many read steps follow (0-31),
// two bytes each; the rest is the data. Read steps repeat from the first;
// a step's first byte modulo 16 is 15 for EIO, 14 for EINTR, 13 for EAGAIN, 12 for
// a read after which a stop is requested, else it gives at most 1 + its second
// byte times (1 + that number) bytes (0: as many as asked for).
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/posix_files.h"
#include "machine/failure.h"
#include "machine/platform_link.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace {

using vexa::fuzz::Disagree;

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = 26;

// The lines of `bytes` by the rules. Without `toTheEnd`, `bytes` are only the
// first of the file: the last line counts only when a Ctrl-Z ended the file.
std::vector<std::string> ModelLines(const std::string& bytes, bool toTheEnd) {
  std::vector<std::string> lines;
  std::string line;
  bool afterCr = false;
  bool ended = toTheEnd;
  for (const char c : bytes) {
    if (c == 0) continue;
    if (c == kCtrlZ) {
      ended = true;
      break;
    }
    if (afterCr && c == kLf) {
      afterCr = false;
      continue;
    }
    afterCr = false;
    if (c == kCr && (line.empty() || line.back() != kLf)) {
      lines.push_back(line);
      line.clear();
      afterCr = true;
      continue;
    }
    line += c;
  }
  if (ended && !line.empty()) lines.push_back(line);
  return lines;
}

struct Step {
  enum Kind { kRead, kFail, kInterrupt, kNotYet, kReadThenStop } kind = kRead;
  std::size_t limit = 0;  // 0: no limit
};

// What the reads give, shared with the read call below.
struct Feed {
  std::string file;
  std::size_t offset = 0;
  std::vector<Step> steps;
  std::size_t nextStep = 0;
  bool failed = false;
  bool stopRequested = false;
  std::size_t stopReadBytes = 0;  // what the read that requested the stop gave
};
Feed feed;

std::ptrdiff_t FedRead(int, void* buffer, std::size_t size) {
  if (feed.failed) Disagree("the reader read again after a failed read");
  Step step;
  if (!feed.steps.empty()) step = feed.steps[feed.nextStep++ % feed.steps.size()];
  switch (step.kind) {
    case Step::kFail:
      feed.failed = true;
      errno = EIO;
      return -1;
    case Step::kInterrupt:
      errno = EINTR;
      return -1;
    case Step::kNotYet:
      errno = EAGAIN;
      return -1;
    case Step::kRead:
    case Step::kReadThenStop:
      break;
  }
  std::size_t count = std::min(size, feed.file.size() - feed.offset);
  if (step.limit != 0) count = std::min(count, step.limit);
  std::memcpy(buffer, feed.file.data() + feed.offset, count);
  feed.offset += count;
  if (step.kind == Step::kReadThenStop && !feed.stopRequested) {
    feed.stopRequested = true;
    feed.stopReadBytes = count;
    vexa::RequestStop(SIGTERM);
  }
  return static_cast<std::ptrdiff_t>(count);
}

// The reader works on a real open file, an empty one in a folder of its own; the
// reads come from the feed. Its name, for the reader's messages.
const std::string& FileName() {
  static const std::string name = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexa-input-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "lum.dat").string();
    if (FILE* made = std::fopen(file.c_str(), "w")) std::fclose(made);
    static const std::filesystem::path made = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    vexa::InstallFileSystem(vexa::MakePosixFileSystem(nullptr));
    vexa::UseInputFileRead(FedRead);
    return file;
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string& name = FileName();
  const std::size_t copies = 1 + data[0] % 32;
  std::size_t stepCount = data[1] % 32;
  std::size_t at = 2;
  feed = Feed{};
  for (; stepCount > 0 && at + 1 < size; --stepCount, at += 2) {
    const unsigned kind = data[at] % 16;
    Step step;
    if (kind == 15) {
      step.kind = Step::kFail;
    } else if (kind == 14) {
      step.kind = Step::kInterrupt;
    } else if (kind == 13) {
      step.kind = Step::kNotYet;
    } else {
      if (kind == 12) step.kind = Step::kReadThenStop;
      step.limit = kind == 0 ? 0 : 1 + std::size_t{data[at + 1]} * (1 + kind);
    }
    feed.steps.push_back(step);
  }
  const std::string once(reinterpret_cast<const char*>(data + at), size - at);
  for (std::size_t i = 0; i < copies; ++i) feed.file += once;
  // A plan of only interruptions would never read: the model's reader gives up
  // then too, so such plans end in a plain read.
  feed.steps.push_back(Step{});

  vexa::ResetStopRequests();
  std::vector<std::string> lines;
  std::string ending = "end";
  try {
    vexa::OpenInputFile(name);
    while (!vexa::EndOfFile()) lines.emplace_back(vexa::ReadFileLine());
  } catch (const vexa::Refusal& refusal) {
    ending = refusal.what();
  } catch (const vexa::Stopped&) {
    ending = "stopped";
  }
  vexa::CloseFile();
  vexa::ResetStopRequests();

  const std::string given = feed.file.substr(0, feed.offset);
  // After the read that requested a stop the reader reads again, and so sees the
  // stop, unless that read said the file is over or a Ctrl-Z did.
  const bool fileOver = given.find(kCtrlZ) != std::string::npos;
  std::string wantEnding = "end";
  if (feed.failed) {
    wantEnding = "cannot read " + name + ": Input/output error";
  } else if (feed.stopRequested && feed.stopReadBytes > 0 && !fileOver) {
    wantEnding = "stopped";
  }
  const bool cutShort = wantEnding != "end";
  const std::vector<std::string> want = ModelLines(given, !cutShort);
  if (ending != wantEnding)
    Disagree("the reading ended with \"" + ending + "\", not \"" + wantEnding + "\"");
  if (!cutShort && feed.offset != feed.file.size() && !fileOver) {
    Disagree("the reader stopped reading before the end of the file");
  }
  if (lines != want) {
    std::size_t first = 0;
    while (first < lines.size() && first < want.size() && lines[first] == want[first]) ++first;
    const auto line = [](const std::vector<std::string>& all, std::size_t i) {
      return i < all.size() ? "\"" + vexa::fuzz::Shown(all[i].substr(0, 60)) + "\"" : "none";
    };
    Disagree(std::to_string(lines.size()) + " lines read, the rules give " +
             std::to_string(want.size()) + "; line " + std::to_string(first + 1) + " is " +
             line(lines, first) + ", not " + line(want, first) + " (" +
             std::to_string(given.size()) + " bytes given)");
  }
  return 0;
}
