// The paths the block scans can take on this build and processor
// (machine/byte_scan.h), for the tests that hold each of them to the same model.
#pragma once

#include <vector>

#include "machine/byte_scan.h"

namespace vexa::test {

inline std::vector<ScanPath> ScanPathsHere() {
  std::vector<ScanPath> paths;
  for (const ScanPath path :
       {ScanPath::kAvx2, ScanPath::kSse2, ScanPath::kSimd128, ScanPath::kPortable}) {
    if (CanScanWith(path)) paths.push_back(path);
  }
  return paths;
}

}  // namespace vexa::test
