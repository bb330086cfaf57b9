// Runs the real vexwin headless and reads what it left on the screen: key scripts
// built from groups, a data file in a fresh folder, the glyph lettering read back
// out of a snapshot, and the pictures of the program's asset tables.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/image_block.h"
#include "tests/support/scenario.h"

namespace vexa::finder_test {

using test::ScenarioResult;
using test::Snapshot;

// Virtual ticks of the 18.2 Hz clock in a second.
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// A key script: one group of keys per wait, joined by {wait}. Group 0 is typed ahead.
std::string Keys(const std::vector<std::string>& groups);

// The keys that type `text` as it stands ("{" doubled).
std::string Typed(std::string_view text);

// The groups of a run with /NOINTRO up to the command loop: the loading pause,
// the query typed at the prompt, the search-complete pause.
std::vector<std::string> SearchGroups(std::string_view query);

struct FinderRun {
  std::string dataFile = "";                            // the bytes of the data file
  std::optional<std::string> dataFileName = "lum.dat";  // nullopt: no data file at all
  std::vector<std::string> arguments = {"/NOINTRO"};
  std::vector<std::string> groups = {};  // the key script, one group per wait
  bool maxSpeed = true;
  std::optional<std::string> printer = std::nullopt;  // unset: a file read back into `printed`
};

ScenarioResult RunVexwin(const FinderRun& run);

// The pictures of vexwin's asset tables, read as the program reads them.
struct FinderPictures {
  std::vector<std::pair<char, ImageBlock>> glyphs;  // in stored order
  ImageBlock panel;
  ImageBlock i286;
  ImageBlock i386;
  ImageBlock i486;
};
const FinderPictures& Pictures();

// The glyph lettering of a graphics snapshot whose character i (from 1) has its
// cell at (left + 6 i, top): read cell by cell until a cell holds no glyph or
// would leave the screen.
std::string ReadLettering(const Snapshot& snapshot, int top, int left);

// Whether the block's pixels are on the snapshot at (x, y), pixel for pixel.
bool PictureAt(const Snapshot& snapshot, const ImageBlock& block, int x, int y);

// Lines ended by CR LF, as the data file and the printer have them.
std::string CrLfLines(const std::vector<std::string>& lines);

// A text-screen row as a snapshot gives it: `text` (UTF-8) padded with blanks to 80 columns.
std::string TextRow(std::u32string_view text);

// The snapshots of the run's command loop waits, in order.
std::vector<const Snapshot*> CommandWaits(const ScenarioResult& result);

}  // namespace vexa::finder_test
