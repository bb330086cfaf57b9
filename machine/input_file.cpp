// Input file 1 (input_file.h): the services, opening a file by the DOS name rule,
// the blocks the reader moves through, and reading a long line again.
#include "machine/input_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/file_names.h"
#include "machine/platform_link.h"
#include "machine/services.h"
#include "machine/stop.h"

namespace vexa {

void BlockBuffer::Allocate() {
  if (storage) return;
  using reader::kCarryBytes;
  using reader::kFrontBytes;
  constexpr std::size_t kPage = 4096;
  // Not value-initialised: what the blocks are read into need not be cleared first.
  storage.reset(new char[kPage + kFrontBytes + kCarryBytes + reader::kBlockBytes + reader::kSlack]);
  const auto at = reinterpret_cast<std::uintptr_t>(storage.get()) + kFrontBytes + kCarryBytes;
  block = storage.get() + kFrontBytes + kCarryBytes + (kPage - at % kPage) % kPage;
}

namespace reader {

InputFile theInputFile;

void HeldBytes::append(const char* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t inChunk = size_ % kChunkBytes;
    if (inChunk == 0 && size_ / kChunkBytes == chunks_.size()) {
      // Not value-initialised: the bytes are written before they are read.
      chunks_.emplace_back(new char[kChunkBytes]);
    }
    const std::size_t take = std::min(count, kChunkBytes - inChunk);
    std::memcpy(chunks_[size_ / kChunkBytes].get() + inChunk, bytes, take);
    size_ += take;
    bytes += take;
    count -= take;
  }
}

std::string_view HeldBytes::PieceFrom(std::size_t at) const {
  if (at >= size_) return {};
  const std::size_t inChunk = at % kChunkBytes;
  return {chunks_[at / kChunkBytes].get() + inChunk, std::min(kChunkBytes - inChunk, size_ - at)};
}

namespace {

// Until the platform installs one: no file can be opened.
class NoFileSystem final : public FileSystem {
 public:
  std::unique_ptr<FileSource> Open(const std::string&, OpenFailure& failure) override {
    failure.why = "no file system is set up";
    return nullptr;
  }
  std::vector<std::string> Names() override { return {}; }
};

std::unique_ptr<FileSystem>& InstalledFileSystem() {
  static std::unique_ptr<FileSystem> files = std::make_unique<NoFileSystem>();
  return files;
}

[[noreturn]] void RefuseOpen(const std::string& name, const std::string& reason) {
  Refuse("cannot open " + name + ": " + reason);
}

// Opens `name`, or where no file of exactly that name exists, the one file
// whose name differs from it only in letter case.
std::unique_ptr<FileSource> OpenByTheNameRule(FileSystem& files, const std::string& name) {
  OpenFailure failure;
  std::unique_ptr<FileSource> source = files.Open(name, failure);
  if (source || !failure.missing) {
    if (!source) RefuseOpen(name, failure.why);
    return source;
  }
  const std::vector<std::string> matches = NamesMatchingIgnoringCase(files.Names(), name);
  if (matches.size() > 1) {
    std::string list;
    for (const std::string& match : matches) list += (list.empty() ? "" : ", ") + match;
    RefuseOpen(name, "several files match it (" + list + ")");
  }
  if (matches.empty()) RefuseOpen(name, failure.why);
  OpenFailure again;
  source = files.Open(matches.front(), again);
  if (!source) RefuseOpen(name, again.why);
  return source;
}

// The next bytes of the file into `into`, as one read of the source gives them:
// 0 at its end. Every read of a file read in order comes here, and every one is a
// stop check (the source's), as every move to a block read ahead is, so a stop is
// seen once a block however the blocks are used: while an endless file is read,
// while a search finds nothing, while a file that keeps the reader waiting gives
// nothing.
std::size_t ReadBlock(InputFile& file, char* into, std::size_t room) {
  ReadResult result;
  if (file.readsAt) {
    // In order from where the read-ahead ended: the source's ReadAt makes no stop
    // checks, so they are made here, and again after a read a signal cut short.
    do {
      CheckStop();
      result = file.source->ReadAt(into, room, file.rawRead);
    } while (result.interrupted);
  } else {
    result = file.source->Read(into, room);
  }
  if (!result.failure.empty()) RefuseRead(file, result.failure);
  return result.size;
}

void MoveBack(std::size_t& index, std::size_t by) {
  index = index > by ? index - by : 0;
}

// Reads the file again from the raw offset `at`, as much as the buffer for it
// holds. Returns the raw bytes read (not 0: a file that has become shorter is
// refused).
std::size_t ReadAgainAt(InputFile& file, std::int64_t at) {
  if (!file.againBuffer) file.againBuffer = std::make_unique<char[]>(kAgainBytes);
  ReadResult result;
  do {
    CheckStop();
    result = file.source->ReadAt(file.againBuffer.get(), kAgainBytes, at);
  } while (result.interrupted);
  if (!result.failure.empty()) RefuseRead(file, result.failure);
  if (result.size == 0) Refuse("cannot read " + file.name + " again: it changed while it was read");
  return result.size;
}

// The raw offset of a line's start: its block read again up to it where NULs
// came before it.
std::int64_t RawOffsetOf(InputFile& file, const FilePlace& place) {
  if (place.exact) return place.block + static_cast<std::int64_t>(place.index);
  std::int64_t at = place.block;
  std::size_t left = place.index;  // bytes other than NUL still to pass
  for (;;) {
    const std::size_t count = ReadAgainAt(file, at);
    const char* bytes = file.againBuffer.get();
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] == 0) continue;
      if (left == 0) return at + static_cast<std::int64_t>(i);
      --left;
    }
    at += static_cast<std::int64_t>(count);
  }
}

[[noreturn]] void RefuseWithoutFile(const char* what) {
  Refuse(std::string("cannot ") + what + ": no input file is open");
}

}  // namespace

void RefuseRead(const InputFile& file, const std::string& why) {
  Refuse("cannot read " + file.name + ": " + why);
}

void Refill(InputFile& file, std::size_t keep) {
  RefillWith(file, keep, Data(file) + keep, file.filled - keep);
}

void RefillWith(InputFile& file, std::size_t keep, const char* carried, std::size_t carry) {
  const AheadBlock* taken = nullptr;
  if (file.held != nullptr && file.held->readOnInOrder && !file.endOfData) {
    // The read-ahead ended with the block held: the rest is read in order, into
    // the reader's own buffer, from where that block ended.
    std::memcpy(file.buffer.block - carry, carried, carry);
    file.block = file.buffer.block;
    file.held = nullptr;
    file.ahead.reset();
    file.readsAt = true;
  } else if (file.ahead && !file.endOfData) {
    CheckStop();
    taken = &file.ahead->TakeNext(carried, carry);
    if (!taken->failure.empty()) RefuseRead(file, taken->failure);
    file.held = taken;
    file.block = taken->bytes;
    file.findsPassed = 0;
  } else {
    std::memmove(file.block - carry, carried, carry);
  }
  file.base = kCarryBytes - carry;
  file.filled = carry;
  file.clean = carry;
  file.carried = carry;
  MoveBack(file.next, keep);
  MoveBack(file.line.first, keep);
  MoveBack(file.line.searched, keep);
  if (!file.endOfData) {
    if (taken != nullptr) {
      // Read ahead, the block comes clean, and a short one is the last.
      file.blockAt = file.rawRead;
      file.rawRead += static_cast<std::int64_t>(taken->rawSize);
      file.compactedFrom = taken->compactedFrom;
      file.filled = carry + taken->size;
      file.clean = file.filled;
      if (taken->rawSize < kBlockBytes || taken->endOfText) file.endOfData = true;
      Data(file)[file.filled] = kCarriageReturn;
      return;
    }
    const std::size_t size = ReadBlock(file, file.block, kBlockBytes);
    file.blockAt = file.rawRead;
    file.rawRead += static_cast<std::int64_t>(size);
    file.compactedFrom = kNowhere;
    file.filled = carry + size;
    if (size == 0) file.endOfData = true;
  }
  Data(file)[file.filled] = kCarriageReturn;
}

// The next piece of the found line up to its end: the bytes held, those read
// again, then those in the buffer; empty once it is all given.
std::string_view NextPieceOfFoundLine(InputFile& file) {
  Line& line = file.line;
  switch (line.stage) {
    case Stage::kHeld:
      if (line.heldGiven < line.held.size()) {
        const std::string_view piece = line.held.PieceFrom(line.heldGiven);
        line.heldGiven += piece.size();
        return piece;
      }
      if (line.whole) {
        EndLine(file);
        return {};
      }
      line.stage = Stage::kAgain;
      [[fallthrough]];
    case Stage::kAgain:
      if (line.before > line.held.size()) {
        const std::string_view piece = PieceReadAgain(file);
        if (!piece.empty()) return piece;
      }
      line.stage = Stage::kInBuffer;
      file.next = line.first;
      [[fallthrough]];
    case Stage::kInBuffer:
      return PieceInBuffer(file);
    case Stage::kDone:
      break;
  }
  return {};
}

std::string_view PieceReadAgain(InputFile& file) {
  Line& line = file.line;
  if (!line.againBegun) {
    line.againBegun = true;
    line.againAt = RawOffsetOf(file, line.start);
    line.againSkip = line.held.size();
    line.againLeft = line.before - line.held.size();
  }
  while (line.againLeft > 0) {
    const std::size_t count = ReadAgainAt(file, line.againAt);
    line.againAt += static_cast<std::int64_t>(count);
    char* bytes = file.againBuffer.get();
    std::string_view piece(bytes, CompactNulBytes(bytes, count));
    const auto skip =
        static_cast<std::size_t>(std::min<std::uint64_t>(line.againSkip, piece.size()));
    line.againSkip -= skip;
    piece.remove_prefix(skip);
    piece = piece.substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(line.againLeft, piece.size())));
    line.againLeft -= piece.size();
    if (!piece.empty()) return piece;
  }
  return {};
}

}  // namespace reader

using namespace reader;

void InstallFileSystem(std::unique_ptr<FileSystem> files) {
  CloseFile();
  InstalledFileSystem() = files ? std::move(files) : std::make_unique<NoFileSystem>();
}

FileSystem& TheFileSystem() {
  return *InstalledFileSystem();
}

void OpenInputFile(std::string_view name) {
  CloseFile();
  InputFile& file = theInputFile;
  const std::string fileName(name);
  FileSystem& files = TheFileSystem();
  std::shared_ptr<FileSource> source = OpenByTheNameRule(files, fileName);
  file.ahead = files.ReadAhead(source);
  file.source = std::move(source);
  file.held = nullptr;
  file.findsPassed = 0;
  file.readsAt = false;
  file.searchText = nullptr;
  file.base = kCarryBytes;
  file.name = fileName;
  file.seekable = file.source->Kind() == FileKind::kRegular;
  file.lineLimit = SIZE_MAX;
  // Read ahead too, the reader starts in its own buffer, empty.
  file.buffer.Allocate();
  file.block = file.buffer.block;
  file.next = 0;
  file.filled = 0;
  file.clean = 0;
  file.endOfData = false;
  file.skipLineFeed = false;
  file.rawRead = 0;
  file.carried = 0;
  file.blockAt = 0;
  file.compactedFrom = kNowhere;
  file.carriedPlace = FilePlace{};
  file.mapped = file.source->Mapped();
  file.mappedMisses = 0;
  file.mappedRest = 0;
  file.mappedCostlyRest = kMappedCostlyRestBlocks;
  file.line = Line{};
  Data(file)[0] = kCarriageReturn;
}

std::string_view ReadFileLine() {
  InputFile& file = theInputFile;
  if (!file.source) RefuseWithoutFile("read a line");
  SkipRestOfLine(file);
  if (!AtLineStart(file)) Refuse("cannot read " + file.name + ": already at its end");
  BeginLineHere(file);
  std::string_view piece = PieceInBuffer(file);
  if (!file.line.reading) return piece;  // the line lay in the buffer
  file.longLine.assign(piece);
  while (!(piece = PieceInBuffer(file)).empty()) file.longLine.append(piece);
  return file.longLine;
}

bool FindLine(std::string_view text, std::size_t& position) {
  InputFile& file = theInputFile;
  if (!file.source) RefuseWithoutFile("search");
  if (file.line.reading) SkipRestOfLine(file);
  // The text the blocks were searched for last is searchable in them.
  if (file.searchText == nullptr || !SameText(*file.searchText, text)) {
    if (!SearchableInBlocks(text)) return FindLineLineByLine(file, text, position);
    file.searchText = std::make_shared<const std::string>(text);
    if (file.ahead) file.ahead->SearchFor(file.searchText);
  }
  return FindLineInBlocks(file, *file.searchText, position);
}

std::string_view ReadLinePiece() {
  InputFile& file = theInputFile;
  Line& line = file.line;
  if (!line.reading) return {};
  // What the limit leaves of the line is skipped by the next file service.
  const std::size_t left = file.lineLimit - line.given;
  if (left == 0) return {};
  std::string_view piece = NextPieceOfFoundLine(file);
  if (piece.size() > left) piece = piece.substr(0, left);
  line.given += piece.size();
  return piece;
}

void LimitFoundLines(std::size_t bytes) {
  theInputFile.lineLimit = bytes;
}

bool EndOfFile() {
  InputFile& file = theInputFile;
  if (!file.source) return true;
  SkipRestOfLine(file);
  return !AtLineStart(file);
}

void CloseFile() {
  InputFile& file = theInputFile;
  if (!file.source) return;
  // The read-ahead ends first, waiting for no read its threads are in: they
  // share the source and close it when the last of them ends.
  file.ahead.reset();
  file.held = nullptr;
  file.searchText = nullptr;
  file.block = file.buffer.block;
  file.mapped = {};
  file.source.reset();
  file.next = 0;
  file.filled = 0;
  file.line = Line{};
  // Give back what a very long line took.
  std::string().swap(file.longLine);
  file.againBuffer.reset();
}

}  // namespace vexa
