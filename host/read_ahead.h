// The desktop's read-ahead of a big regular file (machine/platform_link.h:
// BlocksAhead): threads pread the next 256 KiB blocks into a ring of slots, each
// with the room for the carried bytes in front of it, and make each ready for the
// reader (clean, and searched for the text FindLine looks for: every place it
// begins, up to a block's kMostFindsAhead) while the reader works on an earlier
// one. Only where the threads pay:
//
//   - a process that may use one or two processors reads in order: a block
//     costs its reader less than handing it over would;
//   - so does a file smaller than kReadAheadFrom;
//   - a search whose text is found more often than a block's finds can hold, or
//     a reading of every line, makes the reader look at most bytes itself: after
//     kDenseBlocksToEnd such blocks in a row the read-ahead ends and the reader
//     reads the rest in order.
//
// The threads take no signals and make no stop checks. Nobody waits for them:
// destroying the read-ahead (the file is closed) tells them to end, and one still
// in a read ends on its own after it, holding only the ring and the source, which
// it shares. The hand-overs cost less than the blocks: each side sleeps in the
// kernel only when it must (the reader on an empty slot, a thread on a full
// ring), is woken only when it sleeps, and a thread waiting for room is woken
// once several slots are free.
#pragma once

#include <cstdint>
#include <memory>

#include "host/posix_files.h"
#include "machine/platform_link.h"

namespace vexa {

// A regular file at least this big is read ahead: the threads pay for themselves.
inline constexpr std::int64_t kReadAheadFrom = 32 * static_cast<std::int64_t>(kFileBlockBytes);
inline constexpr int kMostReaders = 4;
inline constexpr int kDenseBlocksToEnd = 4;

// How many threads read a regular file of `size` bytes ahead when the process may
// use `processors` processors: none on one or two, none for a file smaller than
// kReadAheadFrom, else one fewer than the processors, up to kMostReaders.
int ReadersFor(int processors, std::int64_t size);

// Starts reading `source` ahead: with `way.readers` threads, or (0) as many as
// ReadersFor gives for the processors this process may use (processors.h) and
// the file's size; nullptr when that is none or the threads cannot be started
// (then it is read in order).
std::unique_ptr<BlocksAhead> StartReadAhead(std::shared_ptr<FileSource> source,
                                            const ReadAheadWay& way);

}  // namespace vexa
