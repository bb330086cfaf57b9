// The input file's OS side through POSIX calls (machine/platform_link.h): the
// desktop's files, and the page's through emscripten's file system. A file is
// opened without waiting (a FIFO with no writer opens at once) and read in order
// with read(2), a file that may keep the reader waiting (a pipe, a FIFO, a
// terminal) waited on in 20 ms slices, each a stop check; a regular file is read
// again, and read ahead, with pread(2). Where the platform reads ahead, a big
// regular file is read ahead where that pays (read_ahead.h). On the desktop a
// regular file of 1 MiB or more is also mapped (FileSource::Mapped), which the
// reader looks at before it reads; a SIGBUS where such a file was cut short
// while it was mapped maps zero pages over the rest of the mapping.
//
// The read calls can be replaced, for the tests and fuzzers that check how the
// reader copes with reads of any size, interrupted reads and failed reads, in
// order and read ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/platform_link.h"

namespace vexa {

// How a regular file is read ahead: by this many threads (0: as many as pay,
// the platform's choice, none for a small file), and whether the read-ahead may
// end early where it does not pay (read_ahead.h).
struct ReadAheadWay {
  int readers = 0;
  bool mayEndEarly = true;
};

// Starts reading a regular file ahead: the platform's read-ahead, or nullptr.
using ReadAheadStarter = std::unique_ptr<BlocksAhead> (*)(std::shared_ptr<FileSource> source,
                                                          const ReadAheadWay& way);

// Why a file that no name in any letter case finds cannot be opened, and what to
// do, in the words of the platform, for the one line of the refusal.
using MissingFileWords = std::string (*)(const std::string& name);

// The desktop's words for it: the system's, the folder searched (absolute), and,
// for a name without a folder, to start the program in the folder that holds it.
std::string MissingOnTheDesktop(const std::string& name);

// The POSIX file system, which reads big regular files ahead with `readAhead`
// (nullptr: every file is read in order) and says why a file is missing with
// `missing`.
std::unique_ptr<FileSystem> MakePosixFileSystem(ReadAheadStarter readAhead,
                                                MissingFileWords missing = MissingOnTheDesktop);

// Cuts short a read of the input file the program's thread (the one that opens
// files) is waiting in, if it is in one, as a signal would: the read comes back
// interrupted, and the reader makes its stop check, where the host takes its
// turn. For a thread of the host's that asked for a turn the program has not
// given for a while (a read of a regular file on a slow mount waits in the
// kernel, which no slice cuts short). Safe from any thread; a no-op in the page.
void CutProgramsFileReadShort() noexcept;

// Whether regular files are mapped (as they are unless told otherwise), for the
// tests that hold the reading through the mapping to the reading without it.
// While a read call is set (UseInputFileRead) no file is mapped.
void MapRegularFiles(bool map);

// Called as read(2) is, for every read of the open input file: returns the number
// of bytes placed in `buffer` (at most `size`; 0 at the end of the file), or -1
// with errno set.
using InputFileRead = std::ptrdiff_t (*)(int descriptor, void* buffer, std::size_t size);

// Makes `read` the reader's read call; nullptr makes it read(2) again. While one
// is set, every file is read through it one block after the other, none read
// ahead, and a line read again is read through it too (after a seek).
void UseInputFileRead(InputFileRead read);

// Called as pread(2) is, for every read of a file that is read ahead (a big
// regular file, read by the read-ahead's threads while the reader searches): from
// those threads, several at once, and from the reader's for a line read again.
using InputFileReadAt = std::ptrdiff_t (*)(int descriptor, void* buffer, std::size_t size,
                                           std::int64_t offset);

// Makes `readAt` the read-ahead's read call, and has every regular file read ahead
// however small it is and whatever the processors, the way `way` says (where the
// platform reads ahead); nullptr makes it pread(2) again, with the platform's
// choice of threads, for big files only.
void UseInputFileReadAt(InputFileReadAt readAt,
                        ReadAheadWay way = {.readers = 2, .mayEndEarly = false});

}  // namespace vexa
