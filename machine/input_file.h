// The input file's reads, for the tests and fuzzers that check how the reader
// copes with reads of any size, interrupted reads and failed reads, in order and
// read ahead. The services
// themselves (OpenInputFile, ReadFileLine, EndOfFile, CloseFile) are in services.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa {

// Called as read(2) is, for every read of the open input file: returns the number
// of bytes placed in `buffer` (at most `size`; 0 at the end of the file), or -1
// with errno set.
using InputFileRead = std::ptrdiff_t (*)(int descriptor, void* buffer, std::size_t size);

// Makes `read` the reader's read call; nullptr makes it read(2) again. While one
// is set, every file is read through it one block after the other, none read ahead.
void UseInputFileRead(InputFileRead read);

// Called as pread(2) is, for every read of a file that is read ahead (a big
// regular file, read by threads of the reader's own while it searches): from those
// threads, several at once, and from the reader's for a line read again.
using InputFileReadAt = std::ptrdiff_t (*)(int descriptor, void* buffer, std::size_t size,
                                           std::int64_t offset);

// Makes `readAt` the read-ahead's read call, and has every regular file read ahead
// however small it is; nullptr makes it pread(2) again, for big files only. A
// browser's build reads no file ahead and ignores it.
void UseInputFileReadAt(InputFileReadAt readAt);

}  // namespace vexa
