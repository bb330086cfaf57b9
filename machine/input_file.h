// The input file's reads, for the tests and fuzzers that check how the reader
// copes with reads of any size, interrupted reads and failed reads. The services
// themselves (OpenInputFile, ReadFileLine, EndOfFile, CloseFile) are in services.h.
#pragma once

#include <cstddef>

namespace vexa {

// Called as read(2) is, for every read of the open input file: returns the number
// of bytes placed in `buffer` (at most `size`; 0 at the end of the file), or -1
// with errno set.
using InputFileRead = std::ptrdiff_t (*)(int descriptor, void* buffer, std::size_t size);

// Makes `read` the reader's read call; nullptr makes it read(2) again.
void UseInputFileRead(InputFileRead read);

}  // namespace vexa
