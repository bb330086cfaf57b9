// Files in memory for the input file's tests, installed as the machine's file
// system (machine/platform_link.h) in place of the platform's: each file read as
// the kind it is given, in pieces of at most a given size, failing from a given
// offset, mapped or not, so the reader's rules are held to their cases without
// the OS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "machine/platform_link.h"

namespace vexa::test {

struct MemoryFile {
  std::string bytes;
  FileKind kind = FileKind::kRegular;
  std::size_t pieceSize = 0;   // the most bytes one read gives; 0: as many as asked
  std::int64_t failFrom = -1;  // a read of bytes at or past this offset fails (EIO's words)
  // A regular file offered mapped too (FileSource::Mapped), as the desktop maps
  // big files; `mappingPays` false: the source says so after every pass.
  bool mapped = false;
  bool mappingPays = true;
};

// The files, by name; what the tests change after installing them is what the
// next open finds.
struct MemoryFolder {
  std::map<std::string, MemoryFile> files;
  int reads = 0;    // Read calls so far
  int readsAt = 0;  // ReadAt calls so far
  int passes = 0;   // PassedMapped calls so far
};

// Installs a file system over a fresh folder, until the run state is reset.
std::shared_ptr<MemoryFolder> InstallMemoryFiles();

}  // namespace vexa::test
