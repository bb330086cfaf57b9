// The desktop's read-ahead of a big regular file (machine/platform_link.h:
// BlocksAhead): up to five threads pread the next 256 KiB blocks into a ring of
// fifteen slots, each with the room for the carried bytes in front of it, and make
// each ready for the reader (clean, and searched for the text FindLine looks for)
// while the reader works on an earlier one. The threads take no signals and make
// no stop checks; they are the read-ahead object's, started when it is made and
// ended (after the read they are in) when it is destroyed, as the file is closed.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/platform_link.h"

namespace vexa {

// A regular file at least this big is read ahead: the threads pay for themselves.
inline constexpr std::int64_t kReadAheadFrom = 4 * static_cast<std::int64_t>(kFileBlockBytes);

// Starts reading `source` ahead, through its ReadAt, which must stay open for as
// long as what is returned lives; nullptr when the threads cannot be started
// (then it is read in order).
std::unique_ptr<BlocksAhead> StartReadAhead(FileSource& source);

}  // namespace vexa
