// Block k, the raw bytes [k, k + 1) times kFileBlockBytes, goes to slot k % kSlots
// and is read by thread k % readerCount, whole unless the file ends in it; the
// reader (the thread that reads the lines) holds one block, and the threads fill
// the slots of the blocks after it. Moving to the next block takes its slot,
// copies the bytes carried along in front of it and gives the slot held before
// back; the blocks are never copied. A slot's bytes belong to whoever the numbers
// say: block k may be filled while k < held + kSlots, and is the reader's once its
// slot's number is k. Each side waits on the other's number (a short spin, then
// the kernel).
//
// The threads also make each block they fill ready (machine/block_search.h:
// PrepareBlockAhead): clean, and searched for the text FindLine last looked for,
// as FindLine would search it alone, so a block in which the text is not found is
// never looked at but at its end.
#include "host/read_ahead.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "machine/block_search.h"
#include "machine/platform_link.h"

namespace vexa {
namespace {

constexpr std::size_t kBlockBytes = kFileBlockBytes;
// The threads: one fewer than the processors, up to kMostReaders (each copies out
// of the kernel and searches a fifth of the file at most; more gain little), and
// three slots for each.
constexpr int kMostReaders = 5;
constexpr std::size_t kSlots = 3 * kMostReaders;

class ReadAhead final : public BlocksAhead {
 public:
  explicit ReadAhead(FileSource& source) : source_(source) {}
  ~ReadAhead() override { StopReaders(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts the threads; false when they cannot be started. They take no signals:
  // those are the reader's, whose stop checks see them.
  bool Start();

  const AheadBlock& TakeNext(const char* carried, std::size_t carry) override;
  void SearchFor(std::string_view text) override;

 private:
  struct Slot {
    BlockBuffer buffer;
    std::atomic<std::int64_t> number{-1};  // the block it holds once filled
    AheadBlock block;
  };
  struct Reader {
    ReadAhead* ahead = nullptr;
    int index = 0;
    pthread_t thread{};
  };

  Slot& SlotOf(std::int64_t block) {
    return slots_[static_cast<std::size_t>(block + std::int64_t{kSlots}) % kSlots];
  }
  bool FillBlock(std::int64_t k);
  static void* Thread(void* argument);
  void StopReaders();

  FileSource& source_;
  Slot slots_[kSlots];
  Reader readers_[kMostReaders];
  int readerCount_ = 0;  // the threads of this file
  int running_ = 0;      // threads started and not yet joined
  std::atomic<std::int64_t> held_{-1};
  // Moves on with held_, and when the threads are to quit: what they wait on.
  std::atomic<std::uint32_t> moves_{0};
  std::atomic<bool> quit_{false};
  // The text to search the blocks for: set by the reader, taken by each thread
  // for each block, under the mutex.
  pthread_mutex_t textMutex_ = PTHREAD_MUTEX_INITIALIZER;
  std::shared_ptr<const std::string> text_;
};

// Fills the slot of block k and tells the reader; false when that block ended
// the file or failed, or the read-ahead is to quit.
bool ReadAhead::FillBlock(std::int64_t k) {
  for (;;) {
    const std::uint32_t seen = moves_.load(std::memory_order_acquire);
    if (quit_.load(std::memory_order_acquire)) return false;
    if (k < held_.load(std::memory_order_acquire) + std::int64_t{kSlots}) break;
    moves_.wait(seen, std::memory_order_acquire);
  }
  Slot& slot = SlotOf(k);
  AheadBlock& block = slot.block;
  const std::int64_t at = k * static_cast<std::int64_t>(kBlockBytes);
  std::size_t size = 0;
  block.failure.clear();
  pthread_mutex_lock(&textMutex_);
  block.searchedFor = text_;
  pthread_mutex_unlock(&textMutex_);
  // A short read is not the end: only a read that gives nothing is.
  while (size < kBlockBytes && !quit_.load(std::memory_order_relaxed)) {
    ReadResult read = source_.ReadAt(block.bytes + size, kBlockBytes - size,
                                     at + static_cast<std::int64_t>(size));
    if (!read.failure.empty()) {
      block.failure = std::move(read.failure);
      break;
    }
    if (read.size == 0) break;
    size += read.size;
  }
  block.rawSize = size;
  PrepareBlockAhead(block);
  // The reader goes no further than the file's end, a failed read or a Ctrl-Z.
  const bool goOn = block.rawSize == kBlockBytes && block.failure.empty() && !block.endOfText;
  slot.number.store(k, std::memory_order_release);  // the slot is the reader's from here
  slot.number.notify_all();
  return goOn;
}

void* ReadAhead::Thread(void* argument) {
  const auto& reader = *static_cast<const Reader*>(argument);
  const int step = reader.ahead->readerCount_;
  for (std::int64_t k = reader.index; reader.ahead->FillBlock(k); k += step) {
  }
  return nullptr;
}

// Stops the threads: each ends after the read it is in.
void ReadAhead::StopReaders() {
  quit_.store(true, std::memory_order_release);
  moves_.fetch_add(1, std::memory_order_release);
  moves_.notify_all();
  for (int i = 0; i < running_; ++i) pthread_join(readers_[i].thread, nullptr);
  running_ = 0;
}

bool ReadAhead::Start() {
  for (Slot& slot : slots_) {
    slot.buffer.Allocate();
    slot.block.bytes = slot.buffer.block;
  }
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  readerCount_ = static_cast<int>(std::clamp(processors - 1, 1L, long{kMostReaders}));
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  for (int i = 0; i < readerCount_; ++i) {
    readers_[i].ahead = this;
    readers_[i].index = i;
    if (pthread_create(&readers_[i].thread, nullptr, Thread, &readers_[i]) != 0) break;
    ++running_;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (running_ == readerCount_) return true;
  StopReaders();
  return false;
}

const AheadBlock& ReadAhead::TakeNext(const char* carried, std::size_t carry) {
  const std::int64_t k = held_.load(std::memory_order_relaxed) + 1;
  Slot& slot = SlotOf(k);
  for (std::int64_t seen; (seen = slot.number.load(std::memory_order_acquire)) != k;) {
    slot.number.wait(seen, std::memory_order_acquire);
  }
  std::memcpy(slot.block.bytes - carry, carried, carry);
  held_.store(k, std::memory_order_release);
  moves_.fetch_add(1, std::memory_order_release);
  moves_.notify_all();
  return slot.block;
}

void ReadAhead::SearchFor(std::string_view text) {
  if (text_ && *text_ == text) return;  // only the reader sets it
  auto wanted = std::make_shared<const std::string>(text);
  pthread_mutex_lock(&textMutex_);
  text_ = std::move(wanted);
  pthread_mutex_unlock(&textMutex_);
}

}  // namespace

std::unique_ptr<BlocksAhead> StartReadAhead(FileSource& source) {
  auto ahead = std::make_unique<ReadAhead>(source);
  if (!ahead->Start()) return nullptr;
  return ahead;
}

}  // namespace vexa
