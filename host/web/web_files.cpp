// The page's input file (machine/platform_link.h): the file the page chose, read
// where it lies. The page holds it as a Blob (a File the person chose or dropped,
// or the bundled sample) and reads it in slices as the reader asks for them, so
// nothing is copied whole and a file of any size is read at the pace of its
// slices. A slice that has to come from the disk is waited for with ASYNCIFY, as
// the program's sleeps are: the program already gives the browser its turns that
// way, so a read costs no second thread, no copy of the program's memory and no
// messages between threads, and the page's events run while it waits. The page's
// side (web_host.js) keeps the slice it read last and, while the file is read in
// order, reads the next few ahead while the program searches this one, so most
// reads are a copy.
#include "host/web/web_files.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/stop.h"

// The page's side (web_host.js, Module.vexaHost). A file is a handle the page
// gives as it opens the file it holds, and keeps until it is closed: a file
// chosen meanwhile takes the next opening's place, not this one's.

// Opens the page's file: its handle, or -1 when the page holds none.
EM_JS(int, vexa_web_file_open, (), { return Module.vexaHost.fileOpen(); });

EM_JS(double, vexa_web_file_size, (int handle), { return Module.vexaHost.fileSize(handle); });

// Copies the bytes from `at` (at most `room`) when the page already holds them:
// their count (0 at the end of the file), or -1 when they must be read first,
// -2 when reading them failed.
EM_JS(int, vexa_web_file_copy, (int handle, char* into, int room, double at),
      { return Module.vexaHost.fileCopy(handle, into, room, at); });

// Reads the slice that holds `at`, waiting for it; then vexa_web_file_copy has it.
EM_ASYNC_JS(void, vexa_web_file_load, (int handle, double at),
            { await Module.vexaHost.fileLoad(handle, at); });

// Why reading failed, in the system's words, as UTF-8: its length, then the text.
EM_JS(int, vexa_web_file_failure_length, (int handle),
      { return lengthBytesUTF8(Module.vexaHost.fileFailure(handle)); });
EM_JS(void, vexa_web_file_failure_copy, (int handle, char* out, int size),
      { stringToUTF8(Module.vexaHost.fileFailure(handle), out, size); });

EM_JS(void, vexa_web_file_close, (int handle), { Module.vexaHost.fileClose(handle); });

namespace vexa {
namespace {

// One read never asks for more than fits the page's int.
constexpr std::size_t kMostInOneCopy = std::size_t{1} << 30;

class PageFile final : public FileSource {
 public:
  PageFile(int handle, std::int64_t size) : handle_(handle), size_(size) {}
  ~PageFile() override { vexa_web_file_close(handle_); }
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  FileKind Kind() const override { return FileKind::kRegular; }
  std::int64_t Size() const override { return size_; }

  ReadResult Read(char* into, std::size_t room) override {
    CheckStop();
    ReadResult result = ReadAt(into, room, position_);
    position_ += static_cast<std::int64_t>(result.size);
    return result;
  }

  ReadResult ReadAt(char* into, std::size_t room, std::int64_t at) override {
    const int asked = static_cast<int>(std::min(room, kMostInOneCopy));
    const double offset = static_cast<double>(at);
    int copied = vexa_web_file_copy(handle_, into, asked, offset);
    if (copied == -1) {
      vexa_web_file_load(handle_, offset);
      copied = vexa_web_file_copy(handle_, into, asked, offset);
    }
    if (copied >= 0) return ReadResult{.size = static_cast<std::size_t>(copied), .failure = {}};
    return ReadResult{.size = 0, .failure = Failure()};
  }

  // Reads the file's first slice, so that a file the page can no longer read
  // (removed, or unreadable since it was chosen) is refused as it is opened, as
  // the desktop refuses it. The empty string when it can be read.
  std::string Probe() {
    if (vexa_web_file_copy(handle_, nullptr, 0, 0) == -1) vexa_web_file_load(handle_, 0);
    return vexa_web_file_copy(handle_, nullptr, 0, 0) == -2 ? Failure() : std::string();
  }

 private:
  std::string Failure() const {
    const int length = vexa_web_file_failure_length(handle_);
    std::string why(static_cast<std::size_t>(length) + 1, '\0');
    vexa_web_file_failure_copy(handle_, why.data(), length + 1);
    why.resize(static_cast<std::size_t>(length));
    return why;
  }

  const int handle_;
  const std::int64_t size_;
  std::int64_t position_ = 0;
};

class PageFileSystem final : public FileSystem {
 public:
  explicit PageFileSystem(MissingFileWords missing) : missing_(missing) {}

  std::unique_ptr<FileSource> Open(const std::string& name, OpenFailure& failure) override {
    const int handle = name == kPageFileName ? vexa_web_file_open() : -1;
    if (handle < 0) {
      failure.missing = true;
      failure.why = missing_(name);
      return nullptr;
    }
    auto file =
        std::make_unique<PageFile>(handle, static_cast<std::int64_t>(vexa_web_file_size(handle)));
    std::string why = file->Probe();
    if (!why.empty()) {
      failure.why = std::move(why);
      return nullptr;
    }
    return file;
  }

  std::vector<std::string> Names() override {
    const int handle = vexa_web_file_open();
    if (handle < 0) return {};
    vexa_web_file_close(handle);
    return {kPageFileName};
  }

 private:
  MissingFileWords missing_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePageFileSystem(MissingFileWords missing) {
  return std::make_unique<PageFileSystem>(missing);
}

}  // namespace vexa
