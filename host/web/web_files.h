// The page's file system (machine/platform_link.h): the one file the page holds,
// under the data file's name, read in slices where it lies (a Blob), in order.
#pragma once

#include <memory>

#include "host/posix_files.h"
#include "machine/platform_link.h"

namespace vexa {

// The name the page's file has, whatever it was called where it was chosen.
inline constexpr const char* kPageFileName = "lum.dat";

// The page's file system; a file it does not hold is missing in `missing`'s words.
std::unique_ptr<FileSystem> MakePageFileSystem(MissingFileWords missing);

}  // namespace vexa
