// Block k, the raw bytes [k, k + 1) times kFileBlockBytes, goes to slot k % slots
// and is read by thread k % readers, whole unless the file ends in it; the reader
// (the thread that reads the lines) holds one block, and the threads fill the
// slots of the blocks after it. Moving to the next block takes its slot, copies
// the bytes carried along in front of it and gives the slot held before back; the
// blocks are never copied. A slot's bytes belong to whoever the numbers say:
// block k may be filled while k < held + slots, and is the reader's once its
// slot's number is k.
//
// The waits are the kernel's (a futex) and each side is woken only when it
// sleeps: the reader sleeps on `filled` for one block (`wanted`: the last of the
// round the threads read side by side, then the one it takes next), in slices
// that are each a stop check; a thread sleeps on `room` until the ring has room
// for its next block, and the reader wakes the sleepers once every kRoomToWake
// blocks it takes, or at once when it must wait itself. Nothing spins.
//
// The threads share the ring and the source with the read-ahead object (a
// shared_ptr each): destroying the object asks them to end and waits for none.
#include "host/read_ahead.h"

#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "host/processors.h"
#include "machine/block_search.h"
#include "machine/platform_link.h"
#include "machine/stop.h"

namespace vexa {
namespace {

constexpr std::size_t kBlockBytes = kFileBlockBytes;
// Each thread has this many slots of the ring: blocks ready while the reader
// works on a block with many finds, and room left while a thread waits.
constexpr std::int64_t kSlotsPerReader = 4;
// A thread waiting for room is woken once every this many blocks the reader takes.
constexpr std::int64_t kRoomToWake = 4;

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "a futex word");

// Sleeps while `word` holds `seen`, until woken, a signal, or (timeoutMs >= 0)
// that many milliseconds.
void SleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t seen, int timeoutMs) {
  timespec timeout{.tv_sec = timeoutMs / 1000, .tv_nsec = (timeoutMs % 1000) * 1000000L};
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
          timeoutMs >= 0 ? &timeout : nullptr, nullptr, 0);
}

// Changes `word` and wakes whoever sleeps on it.
void WakeAll(std::atomic<std::uint32_t>& word) {
  word.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}

// What the read-ahead object and its threads share.
struct Ring {
  struct Slot {
    BlockBuffer buffer;
    std::atomic<std::int64_t> number{-1};  // the block it holds once filled
    AheadBlock block;
  };

  Ring(std::shared_ptr<FileSource> file, int readerCount)
      : source(std::move(file)),
        readers(readerCount),
        slotCount(kSlotsPerReader * readerCount),
        slots(std::make_unique<Slot[]>(static_cast<std::size_t>(slotCount))) {
    for (std::int64_t i = 0; i < slotCount; ++i) {
      Slot& slot = slots[static_cast<std::size_t>(i)];
      slot.buffer.Allocate();
      slot.block.bytes = slot.buffer.block;
    }
  }

  Slot& SlotOf(std::int64_t block) { return slots[static_cast<std::size_t>(block % slotCount)]; }

  // Waits until block k may be filled; false when the read-ahead is to end.
  bool WaitForRoom(std::int64_t k);
  // Fills the slot of block k and hands it to the reader; false when that block
  // ended the file or failed, or the read-ahead is to end.
  bool FillBlock(std::int64_t k);

  const std::shared_ptr<FileSource> source;
  const int readers;
  const std::int64_t slotCount;
  const std::unique_ptr<Slot[]> slots;
  std::atomic<std::int64_t> held{-1};  // the block the reader took last
  std::atomic<bool> started{false};    // the reader has asked for blocks, or said what it looks for
  std::atomic<bool> quit{false};
  std::atomic<std::uint32_t> room{0};    // what the threads sleep on
  std::atomic<int> sleepers{0};          // threads asleep on it, or about to be
  std::atomic<std::uint32_t> filled{0};  // what the reader sleeps on
  std::atomic<std::int64_t> wanted{-1};  // the block it sleeps for
  // The text to search the blocks for: set by the reader, taken by each thread
  // for each block.
  std::mutex textMutex;
  std::shared_ptr<const std::string> text;
};

bool Ring::WaitForRoom(std::int64_t k) {
  for (;;) {
    const auto admitted = [&] {
      return started.load(std::memory_order_seq_cst) &&
             k < held.load(std::memory_order_seq_cst) + slotCount;
    };
    if (quit.load(std::memory_order_seq_cst)) return false;
    if (admitted()) return true;
    const std::uint32_t seen = room.load(std::memory_order_seq_cst);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (!quit.load(std::memory_order_seq_cst) && !admitted()) SleepWhile(room, seen, -1);
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
  }
}

bool Ring::FillBlock(std::int64_t k) {
  Slot& slot = SlotOf(k);
  AheadBlock& block = slot.block;
  const std::int64_t at = k * static_cast<std::int64_t>(kBlockBytes);
  block.failure.clear();
  block.readOnInOrder = false;
  {
    const std::lock_guard<std::mutex> lock(textMutex);
    block.searchedFor = text;
  }
  // A short read is not the end: only a read that gives nothing is.
  std::size_t size = 0;
  while (size < kBlockBytes) {
    if (quit.load(std::memory_order_relaxed)) return false;
    ReadResult read = source->ReadAt(block.bytes + size, kBlockBytes - size,
                                     at + static_cast<std::int64_t>(size));
    if (read.interrupted) continue;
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
  slot.number.store(k, std::memory_order_seq_cst);  // the slot is the reader's from here
  if (wanted.load(std::memory_order_seq_cst) == k) WakeAll(filled);
  return goOn;
}

struct ThreadStart {
  std::shared_ptr<Ring> ring;
  int index = 0;
};

void* ReadBlocks(void* argument) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  Ring& ring = *start->ring;
  for (std::int64_t k = start->index; ring.WaitForRoom(k) && ring.FillBlock(k); k += ring.readers) {
  }
  return nullptr;
}

class ReadAhead final : public BlocksAhead {
 public:
  ReadAhead(std::shared_ptr<Ring> ring, bool mayEndEarly)
      : ring_(std::move(ring)), mayEndEarly_(mayEndEarly) {}
  ~ReadAhead() override { End(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  const AheadBlock& TakeNext(const char* carried, std::size_t carry) override;
  void SearchFor(std::shared_ptr<const std::string> text) override;

 private:
  void Begin() {
    if (ring_->started.load(std::memory_order_relaxed)) return;
    ring_->started.store(true, std::memory_order_seq_cst);
    WakeAll(ring_->room);
  }
  void End() {
    ring_->quit.store(true, std::memory_order_seq_cst);
    WakeAll(ring_->room);
  }
  void WaitForBlock(std::int64_t k, const Ring::Slot& slot);
  // Whether the read-ahead ends with `block`, just taken (read_ahead.h).
  bool EndsWith(const AheadBlock& block);

  std::shared_ptr<Ring> ring_;
  const bool mayEndEarly_;
  std::shared_ptr<const std::string> text_;  // what the reader looks for
  int denseInARow_ = 0;
};

// The threads read a round of blocks side by side: the reader sleeps first for
// the last block of the round k is in, so that it sleeps once a round rather than
// once a block, then for block k itself. That block is always filled: a thread
// fills each of its blocks up to the first that ends the file's reading (an empty
// one past its end included), and the blocks of a round are all other threads'.
void ReadAhead::WaitForBlock(std::int64_t k, const Ring::Slot& slot) {
  Ring& ring = *ring_;
  std::int64_t target = k + ring.readers - 1;
  while (slot.number.load(std::memory_order_acquire) != k) {
    const std::uint32_t seen = ring.filled.load(std::memory_order_seq_cst);
    ring.wanted.store(target, std::memory_order_seq_cst);
    if (ring.SlotOf(target).number.load(std::memory_order_seq_cst) == target) {
      if (target == k) break;
      target = k;
      continue;
    }
    // The thread of that block may be waiting for room the reader gave back.
    if (ring.sleepers.load(std::memory_order_seq_cst) > 0) WakeAll(ring.room);
    SleepWhile(ring.filled, seen, kWaitSliceMs);
    CheckStop();
    target = k;
  }
  ring.wanted.store(-1, std::memory_order_relaxed);
}

bool ReadAhead::EndsWith(const AheadBlock& block) {
  if (!mayEndEarly_) return false;
  const bool searched = text_ != nullptr && block.searchedFor == text_;
  if (text_ == nullptr || (searched && !block.allFound)) {
    ++denseInARow_;
  } else if (searched) {
    denseInARow_ = 0;
  }
  return denseInARow_ >= kDenseBlocksToEnd;
}

const AheadBlock& ReadAhead::TakeNext(const char* carried, std::size_t carry) {
  Ring& ring = *ring_;
  Begin();
  const std::int64_t k = ring.held.load(std::memory_order_relaxed) + 1;
  Ring::Slot& slot = ring.SlotOf(k);
  WaitForBlock(k, slot);
  std::memcpy(slot.block.bytes - carry, carried, carry);
  ring.held.store(k, std::memory_order_seq_cst);  // the slot taken before is given back
  if (k % kRoomToWake == 0 && ring.sleepers.load(std::memory_order_seq_cst) > 0) {
    WakeAll(ring.room);
  }
  if (EndsWith(slot.block)) {
    slot.block.readOnInOrder = true;
    End();
  }
  return slot.block;
}

void ReadAhead::SearchFor(std::shared_ptr<const std::string> text) {
  if (text == text_) return;
  text_ = text;
  {
    const std::lock_guard<std::mutex> lock(ring_->textMutex);
    ring_->text = std::move(text);
  }
  Begin();
}

}  // namespace

int ReadersFor(int processors, std::int64_t size) {
  if (processors <= 2 || size < kReadAheadFrom) return 0;
  return std::min(processors - 1, kMostReaders);
}

std::unique_ptr<BlocksAhead> StartReadAhead(std::shared_ptr<FileSource> source,
                                            const ReadAheadWay& way) {
  const int readers =
      way.readers > 0 ? way.readers : ReadersFor(ProcessorsThisProcessMayUse(), source->Size());
  if (readers == 0) return nullptr;
  auto ring = std::make_shared<Ring>(std::move(source), readers);
  auto ahead = std::make_unique<ReadAhead>(ring, way.mayEndEarly);
  // The threads take no signals: those are the reader's, whose stop checks see them.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_attr_t detached;
  pthread_attr_init(&detached);
  pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
  int started = 0;
  for (; started < readers; ++started) {
    auto* start = new ThreadStart{.ring = ring, .index = started};
    pthread_t thread{};
    if (pthread_create(&thread, &detached, ReadBlocks, start) != 0) {
      delete start;
      break;
    }
  }
  pthread_attr_destroy(&detached);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // The threads that did start end with the object.
  if (started < readers) return nullptr;
  return ahead;
}

}  // namespace vexa
