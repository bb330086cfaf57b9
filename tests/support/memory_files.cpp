/*
 * Serves files from a map in memory through the machine's file interfaces. InstallMemoryFiles
 * gives one folder to both the caller and the installed file system; Open copies an entry into a
 * MemorySource, which shares the folder only to count calls. A change to the folder thus reaches
 * later opens, not a source already open.
 */
#include "tests/support/memory_files.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::test {
namespace {

constexpr char kFailure[] = "Input/output error";

class MemorySource final : public FileSource {
 public:
  MemorySource(MemoryFile file, std::shared_ptr<MemoryFolder> folder)
      : file_(std::move(file)), folder_(std::move(folder)) {}

  FileKind Kind() const override { return file_.kind; }
  std::int64_t Size() const override {
    return file_.kind == FileKind::kRegular ? static_cast<std::int64_t>(file_.bytes.size()) : -1;
  }

  ReadResult Read(char* into, std::size_t room) override {
    ++folder_->reads;
    // A failed read has size 0 and leaves the offset where it was, so trying again meets the same
    // failure.
    ReadResult result = Give(into, room, offset_);
    offset_ += result.size;
    return result;
  }

  std::string_view Mapped() override {
    if (!file_.mapped || file_.kind != FileKind::kRegular) return {};
    return file_.bytes;
  }

  bool PassedMapped(std::int64_t, std::int64_t) override {
    ++folder_->passes;
    return file_.mappingPays;
  }

  // Reads at the caller's offset and leaves `offset_` alone, so it does not disturb a sequence of
  // Read calls.
  ReadResult ReadAt(char* into, std::size_t room, std::int64_t at) override {
    ++folder_->readsAt;
    if (file_.kind != FileKind::kRegular) return {.size = 0, .failure = "not a regular file"};
    return Give(into, room, static_cast<std::size_t>(at));
  }

 private:
  ReadResult Give(char* into, std::size_t room, std::size_t at) const {
    if (file_.pieceSize > 0) room = std::min(room, file_.pieceSize);
    const std::size_t size = at < file_.bytes.size() ? std::min(room, file_.bytes.size() - at) : 0;
    // A read that would cross `failFrom` fails whole, not in part: with 10 bytes, pieces of 4 and
    // failFrom 6, the read at 0 gives 4 bytes and the read at 4 fails. An empty read counts as one
    // byte, so failFrom 10 turns the end of that file into a failure.
    if (file_.failFrom >= 0 &&
        static_cast<std::int64_t>(at + std::max<std::size_t>(size, 1)) > file_.failFrom) {
      return {.size = 0, .failure = kFailure};
    }
    std::memcpy(into, file_.bytes.data() + at, size);
    return {.size = size, .failure = {}};
  }

  MemoryFile file_;
  std::shared_ptr<MemoryFolder> folder_;
  std::size_t offset_ = 0;
};

class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::shared_ptr<MemoryFolder> folder) : folder_(std::move(folder)) {}

  std::unique_ptr<FileSource> Open(const std::string& name, OpenFailure& failure) override {
    const auto found = folder_->files.find(name);
    if (found == folder_->files.end()) {
      failure.missing = true;
      failure.why = "No such file or directory";
      return nullptr;
    }
    return std::make_unique<MemorySource>(found->second, folder_);
  }

  std::vector<std::string> Names() override {
    std::vector<std::string> names;
    for (const auto& [name, file] : folder_->files) names.push_back(name);
    return names;
  }

 private:
  std::shared_ptr<MemoryFolder> folder_;
};

}  // namespace

std::shared_ptr<MemoryFolder> InstallMemoryFiles() {
  auto folder = std::make_shared<MemoryFolder>();
  InstallFileSystem(std::make_unique<MemoryFileSystem>(folder));
  return folder;
}

}  // namespace vexa::test
