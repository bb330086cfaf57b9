// The text layer (text_layer.h): the graphics screen's lettered cells, kept grid
// by grid, and the log of what was lettered and printed.
#include "machine/text_layer.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "machine/cp437.h"
#include "machine/machine.h"

namespace vexa {
namespace {

// Remembers which characters stand on the graphics screen, so that text can be read back without
// recognising pixels, and keeps a ring of text events for followers. LetterCells and
// PlaceLettering add cells to the run of their grid; fills, plots, puts and scrolls take away
// cells whose ink they change. The bounds of a run and of the layer must enclose the ink of the
// present cells, because most operations use them to skip work. The layer belongs to the one
// machine, while the log is a separate static that fills once FollowTextLog was called.
constexpr PixelBox kNothing{0, 0, -1, -1};
constexpr PixelBox kScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

// Borders are part of a box, so a single pixel has left equal to right and emptiness needs right
// below left.
bool IsEmpty(const PixelBox& box) {
  return box.right < box.left || box.bottom < box.top;
}

bool Meet(const PixelBox& a, const PixelBox& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Inside(const PixelBox& inner, const PixelBox& outer) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
         inner.bottom <= outer.bottom;
}

// Empty boxes are passed over, which lets a union start from kNothing; otherwise its 0, 0 corner
// would stretch the result to the top left of the screen.
PixelBox Joined(const PixelBox& a, const PixelBox& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

PixelBox Moved(const PixelBox& box, int dx, int dy) {
  return {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

// Division in C++ cuts towards zero, which would put columns left of a grid into cell 0. Here -1 /
// 8 gives 0 with remainder -1, the signs differ, and the result is -1.
int FloorDivide(int numerator, int denominator) {
  const int quotient = numerator / denominator;
  return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                : quotient;
}

// Cells count from 0 at grid.left, and a cell's index in its run is its place on the grid.
int CellX(const LetterGrid& grid, std::size_t i) {
  return grid.left + grid.pitch * static_cast<int>(i);
}

PixelBox CellBox(const LetterGrid& grid, std::size_t i) {
  const int x = CellX(grid, i);
  return {x, grid.top, x + grid.width - 1, grid.top + grid.height - 1};
}

TextLayer& TheLayer() {
  return TheMachine().textLayer;
}

// Adding a cell can just widen the bounds, so after a removal they are rebuilt from what is left.
void RecomputeBounds(LetterRun& run) {
  run.bounds = kNothing;
  for (const LetteredCell& cell : run.cells) {
    if (cell.present) run.bounds = Joined(run.bounds, cell.ink);
  }
}

// Reads the bounds of the runs, so those have to be brought up to date first.
void RecomputeBounds(TextLayer& layer) {
  layer.bounds = kNothing;
  for (const LetterRun& run : layer.runs) layer.bounds = Joined(layer.bounds, run.bounds);
}

// The cells of a run whose box meets the columns left..right.
std::pair<int, int> CellsMeeting(const LetterRun& run, int left, int right) {
  const LetterGrid& grid = run.grid;
  // The first cell whose right edge reaches `left`, and the last whose left edge is not past
  // `right`. With grid.left 0, pitch 8 and width 8, columns 10 to 20 give from = 2 / 8 + 1 = 1 and
  // to = 20 / 8 = 2. When no cell meets them, from exceeds to and the callers' loops do nothing.
  // The pitch must be above 0.
  const int from = std::max(0, FloorDivide(left - grid.left - grid.width, grid.pitch) + 1);
  const int to =
      std::min(static_cast<int>(run.cells.size()) - 1, FloorDivide(right - grid.left, grid.pitch));
  return {from, to};
}

// Removes the cells, of every run but `spared`, whose ink meets the box and for
// which `goes(cell)` holds.
template <typename Goes>
void RemoveWhere(TextLayer& layer, const PixelBox& box, const LetterRun* spared, Goes goes) {
  if (!Meet(layer.bounds, box)) return;
  bool changed = false;
  for (LetterRun& run : layer.runs) {
    if (&run == spared || !Meet(run.bounds, box)) continue;
    const auto [from, to] = CellsMeeting(run, box.left, box.right);
    bool removed = false;
    for (int i = from; i <= to; ++i) {
      LetteredCell& cell = run.cells[static_cast<std::size_t>(i)];
      if (cell.present && Meet(cell.ink, box) && goes(cell)) {
        // The slot stays in the vector, since erasing it would shift the later cells to other
        // places on the grid.
        cell.present = false;
        --run.count;
        removed = true;
      }
    }
    if (removed) {
      RecomputeBounds(run);
      changed = true;
    }
  }
  if (!changed) return;
  // Left until the loop is over: erasing a run moves the ones behind it, which would upset both
  // the loop and the comparison with `spared`.
  std::erase_if(layer.runs, [](const LetterRun& run) { return run.count == 0; });
  RecomputeBounds(layer);
}

// Removes the cells of every run but `spared` whose ink the box meets.
void Cover(TextLayer& layer, const PixelBox& box, const LetterRun* spared) {
  RemoveWhere(layer, box, spared, [](const LetteredCell&) { return true; });
}

// Gives an empty box when the two do not meet.
PixelBox Common(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Does no range check, so x and y must be on the screen.
const std::uint8_t* PixelAt(int x, int y) {
  return TheMachine().graphics.pixels.data() + y * kScreenWidth + x;
}

// Finds the run of a grid or appends a new one. Appending can move the other runs, so references
// and pointers to runs taken earlier must not be used after this.
LetterRun& RunOf(TextLayer& layer, const LetterGrid& grid) {
  for (LetterRun& run : layer.runs) {
    if (run.grid == grid) return run;
  }
  LetterRun& run = layer.runs.emplace_back();
  run.grid = grid;
  run.bounds = kNothing;
  return run;
}

// A present cell of some grid, for reading the layer in order.
struct PlacedCell {
  // The top of the grid, not of the ink, so that low and tall characters of one row sort together.
  int y;
  int x;
  int pitch;
  std::uint8_t character;
  friend bool operator<(const PlacedCell& a, const PlacedCell& b) {
    return std::tie(a.y, a.x) < std::tie(b.y, b.x);
  }
};

// Rows of cells (sorted by y, then x) as lines: a gap between two cells is as many
// blanks as cells of the one before it would fill.
std::vector<ScreenLine> LinesOf(const std::vector<PlacedCell>& cells) {
  std::vector<ScreenLine> lines;
  for (std::size_t i = 0; i < cells.size();) {
    ScreenLine line{cells[i].x, cells[i].y, {}};
    std::size_t j = i;
    for (; j < cells.size() && cells[j].y == line.y; ++j) {
      if (j > i) {
        const int gap = cells[j].x - cells[j - 1].x;
        const int pitch = cells[j - 1].pitch;
        // The gap is rounded to whole pitches, less the one the cell itself takes: a gap of 24 at
        // pitch 8 gives 28 / 8 - 1 = 2 blanks, a gap of 9 gives 13 / 8 - 1 = 0.
        const int blanks = (gap + pitch / 2) / pitch - 1;
        if (blanks > 0) line.text.append(static_cast<std::size_t>(blanks), ' ');
      }
      line.text.push_back(static_cast<char>(cells[j].character));
    }
    i = j;
    // For a line of nothing but blanks the search gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased and the line is dropped.
    line.text.erase(line.text.find_last_not_of(' ') + 1);
    if (!line.text.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Collects the cells whose ink lies wholly within the area; one that sticks out by a pixel is left
// out.
std::vector<PlacedCell> PlacedCells(const TextLayer& layer, const PixelBox& within) {
  std::vector<PlacedCell> cells;
  for (const LetterRun& run : layer.runs) {
    if (!Meet(run.bounds, within)) continue;
    for (std::size_t i = 0; i < run.cells.size(); ++i) {
      const LetteredCell& cell = run.cells[i];
      if (!cell.present || !Inside(cell.ink, within)) continue;
      cells.push_back({run.grid.top, CellX(run.grid, i), run.grid.pitch, cell.character});
    }
  }
  std::sort(cells.begin(), cells.end());
  return cells;
}

// The log's room: entries one after another, each an 8-byte head and its text
// padded to 8 bytes, wrapping at the end of the room (where an entry would not
// fit, a padding entry fills the rest). Offsets count every byte ever written.
constexpr std::size_t kLogRoom = 256 * 1024;
// LogText cuts longer texts to this.
constexpr std::size_t kLongestLoggedText = kTextColumns * kGraphicsTextRows;
// Shares the low four bits with the TextEvent values, so no event may have the value 15.
constexpr std::uint8_t kPadding = 0x0F;

struct EntryHead {
  // Bytes of text before padding to 8. In a padding entry it counts what follows the head up to
  // the end of the room.
  std::uint16_t length;
  std::int16_t x;
  std::int16_t y;
  std::uint8_t kind;  // the TextEvent, kPadding, and 0x10 for the graphics screen
  // For kLettered events this byte carries the pitch instead, as ReadTextLog unpacks it.
  std::uint8_t attribute;
};
static_assert(sizeof(EntryHead) == 8);

// Length 5 takes 8 + 8 = 16 bytes, length 0 just the head. As sizes are multiples of 8, what is
// left at the end of the room can hold at least a padding head.
std::size_t EntrySize(std::size_t length) {
  return sizeof(EntryHead) + (length + 7) / 8 * 8;
}

// Offsets grow without wrapping and are reduced modulo kLogRoom on access, so a reader's old
// position can be compared with the tail. Numbers count real entries and leave out padding:
// tailNumber belongs to the oldest one held, nextNumber to the one to come.
struct TextLog {
  std::vector<std::uint8_t> room;
  std::uint64_t tail = 0;  // the oldest entry held
  std::uint64_t head = 0;  // where the next entry goes
  std::uint64_t tailNumber = 1;
  std::uint64_t nextNumber = 1;
  std::function<void()> drain;
  // Set while the drain runs, so that MakeRoom reached from inside it does not call it again.
  bool draining = false;
};

TextLog& TheTextLog() {
  static TextLog log;
  return log;
}

// An entry does not wrap around the end of the room, so its head can be copied in one piece.
EntryHead HeadAt(const TextLog& log, std::uint64_t offset) {
  EntryHead head;
  std::memcpy(&head, log.room.data() + offset % kLogRoom, sizeof head);
  return head;
}

void DropOldest(TextLog& log) {
  const EntryHead head = HeadAt(log, log.tail);
  log.tail += EntrySize(head.length);
  // Padding never got a number; counting it here would put tailNumber out of step with the
  // entries.
  if (head.kind != kPadding) ++log.tailNumber;
}

// Makes room for `size` more bytes: once the room is full, the drain reads what
// it must, and the oldest half of the room is let go of.
void MakeRoom(TextLog& log, std::size_t size) {
  if (log.head + size - log.tail <= kLogRoom) return;
  // The drain comes before anything is dropped, as its last chance to read the old entries.
  // Dropping then goes on to half the room, so that a full log does not drain again at each
  // append.
  if (log.drain && !log.draining) {
    log.draining = true;
    log.drain();
    log.draining = false;
  }
  while (log.tail < log.head && log.head + size - log.tail > kLogRoom / 2) DropOldest(log);
}

void Append(TextLog& log, const EntryHead& head, const void* text) {
  const std::size_t size = EntrySize(head.length);
  const std::size_t at = log.head % kLogRoom;
  // An entry of 24 bytes at 262128 would end at 262152, past the 262144 of the room. The remaining
  // 16 bytes become a padding entry of length 8, and the real one starts at index 0.
  if (at + size > kLogRoom) {
    const std::size_t rest = kLogRoom - at;
    // Padding takes up room like an entry, so old entries may have to go before it is written.
    MakeRoom(log, rest);
    const EntryHead padding{static_cast<std::uint16_t>(rest - sizeof(EntryHead)), 0, 0, kPadding,
                            0};
    std::memcpy(log.room.data() + log.head % kLogRoom, &padding, sizeof padding);
    log.head += rest;
  }
  MakeRoom(log, size);
  std::uint8_t* to = log.room.data() + log.head % kLogRoom;
  std::memcpy(to, &head, sizeof head);
  // An empty view may have a null pointer, which memcpy must not be given even for no bytes.
  if (head.length > 0) std::memcpy(to + sizeof head, text, head.length);
  log.head += size;
  ++log.nextNumber;
}

}  // namespace

// Gives each unbroken stretch of present cells as a piece of its own. A missing cell splits the
// text here, where LinesOf would fill the gap with blanks.
std::vector<LetteredRun> LetteredRuns(const Machine& machine) {
  std::vector<LetteredRun> runs;
  if (machine.mode != ScreenMode::kGraphics) return runs;
  for (const LetterRun& run : machine.textLayer.runs) {
    for (std::size_t i = 0; i < run.cells.size();) {
      if (!run.cells[i].present) {
        ++i;
        continue;
      }
      const LetterGrid& grid = run.grid;
      LetteredRun out{CellX(grid, i), grid.top, grid.pitch, grid.width, grid.height, {}};
      for (; i < run.cells.size() && run.cells[i].present; ++i) {
        out.text.push_back(static_cast<char>(run.cells[i].character));
      }
      runs.push_back(std::move(out));
    }
  }
  std::sort(runs.begin(), runs.end(), [](const LetteredRun& a, const LetteredRun& b) {
    return std::tie(a.y, a.x) < std::tie(b.y, b.x);
  });
  return runs;
}

std::vector<ScreenLine> ScreenLines(const Machine& machine) {
  if (machine.mode == ScreenMode::kGraphics) {
    // Joining the layer's bounds to the screen makes the area large enough that no present cell is
    // filtered out.
    return LinesOf(PlacedCells(machine.textLayer, Joined(machine.textLayer.bounds, kScreen)));
  }
  std::vector<ScreenLine> lines;
  for (int row = 0; row < kTextRows; ++row) {
    // Text screen positions are rows and columns from 1, not pixels, and blank rows stay as empty
    // lines, so there is a line for each row.
    ScreenLine line{1, row + 1, {}};
    for (int column = 0; column < kTextColumns; ++column) {
      line.text.push_back(static_cast<char>(machine.text.cells[CellIndex(row, column)].character));
    }
    line.text.erase(line.text.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ScreenText(const Machine& machine) {
  std::string utf8;
  for (const ScreenLine& line : ScreenLines(machine)) {
    // The cast matters where char is signed: 0xC4 would otherwise reach the conversion as a
    // negative number.
    for (const char c : line.text) AppendUtf8(utf8, UnicodeFromCp437(static_cast<std::uint8_t>(c)));
    utf8 += '\n';
  }
  return utf8;
}

// The first call allocates the room; later ones return the present end of the same log. The
// position returned lies after what is already logged, so a reader starting there sees just newer
// events.
TextLogPosition FollowTextLog() {
  TextLog& log = TheTextLog();
  if (!text_log_detail::following) {
    // Appending indexes into the room, so it needs its full size before logging is switched on.
    log.room.assign(kLogRoom, 0);
    text_log_detail::following = true;
  }
  return {log.nextNumber, log.head};
}

// Visits the entries from a position up to the head and returns the position to go on from next
// time. Readers keep their own positions, so several can read one log.
TextLogPosition ReadTextLog(TextLogPosition from,
                            const std::function<void(const LoggedText&)>& visit) {
  const TextLog& log = TheTextLog();
  if (!text_log_detail::following) return from;
  // Entries the reader had not reached may have been dropped; it then goes on at the oldest one
  // held, and the jump in the numbers shows the loss.
  if (from.offset < log.tail || from.number < log.tailNumber) from = {log.tailNumber, log.tail};
  while (from.offset < log.head) {
    const EntryHead head = HeadAt(log, from.offset);
    if (head.kind != kPadding) {
      LoggedText entry;
      entry.number = from.number++;
      entry.event = static_cast<TextEvent>(head.kind & 0x0F);
      entry.graphics = (head.kind & 0x10) != 0;
      entry.x = head.x;
      entry.y = head.y;
      if (entry.event == TextEvent::kLettered) {
        entry.pitch = head.attribute;
      } else {
        entry.attribute = head.attribute;
        if (entry.graphics &&
            (entry.event == TextEvent::kPrinted || entry.event == TextEvent::kTyped)) {
          entry.pitch = kCellWidth;
        }
      }
      // Points into the room, so a visitor that wants to keep the text has to copy it before later
      // entries overwrite it.
      entry.text = std::string_view(
          reinterpret_cast<const char*>(log.room.data() + from.offset % kLogRoom + sizeof head),
          head.length);
      visit(entry);
    }
    // Padding is stepped over too, but leaves the number as it is.
    from.offset += EntrySize(head.length);
  }
  return from;
}

void OnTextLogFull(std::function<void()> drain) {
  TheTextLog().drain = std::move(drain);
}

// Frees the room, forgets the drain and starts the numbers at 1 again, so positions handed out
// earlier do not belong to a log followed afterwards.
void StopTextLog() {
  TheTextLog() = TextLog{};
  text_log_detail::following = false;
}

void LogText(TextEvent event, bool graphics, int x, int y, std::string_view text, int attribute) {
  if (!text_log_detail::following) return;
  const std::size_t length = std::min(text.size(), kLongestLoggedText);
  const EntryHead head{
      static_cast<std::uint16_t>(length), static_cast<std::int16_t>(x),
      static_cast<std::int16_t>(y),
      static_cast<std::uint8_t>(static_cast<unsigned>(event) | (graphics ? 0x10 : 0)),
      static_cast<std::uint8_t>(attribute)};
  Append(TheTextLog(), head, text.data());
}

// Logs the rows joined without line ends, so a reader has to split them at kTextColumns. A screen
// of blanks and NULs is not logged.
void LogTextScreen(const Machine& machine) {
  if (!text_log_detail::following) return;
  std::string rows(machine.text.cells.size(), ' ');
  bool blank = true;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = static_cast<char>(machine.text.cells[i].character);
    if (rows[i] != ' ' && rows[i] != '\0') blank = false;
  }
  if (!blank) LogText(TextEvent::kTextScreen, false, 1, 1, rows);
}

// Finds the smallest box around the pixels that differ from the top left one, which is taken as
// the paper. An image of one colour gets BlankInk's box instead, so the result is not empty for a
// size of at least 1 by 1.
PixelBox InkOf(const std::uint16_t* words, int width, int height) {
  const int strip = (width + 7) / 8;
  auto attribute = [&](int x, int y) {
    // A row holds four planes of `strip` bytes, which is 2 * strip words.
    const std::uint16_t* row = words + y * 2 * strip;
    int value = 0;
    for (int plane = 0; plane < 4; ++plane) {
      // Bytes are packed low half first: at width 9 (strip 2), plane 1 and x 8 give index 3, the
      // high byte of word 1, tested with 0x80.
      const int index = plane * strip + x / 8;
      const std::uint16_t word = row[index / 2];
      const auto byte = static_cast<std::uint8_t>(index % 2 == 0 ? word & 0xFF : word >> 8);
      if (byte & (0x80 >> (x % 8))) value |= 1 << plane;
    }
    return value;
  };
  const int paper = attribute(0, 0);
  PixelBox ink = kNothing;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (attribute(x, y) != paper) ink = Joined(ink, PixelBox{x, y, x, y});
    }
  }
  return IsEmpty(ink) ? BlankInk(width, height) : ink;
}

// Leaves out a one-pixel rim where the size allows, so that a change to the rim alone does not
// remove a blank: 8 x 16 gives 1, 1 to 6, 14. At a size of 2 or less that direction keeps its full
// extent.
PixelBox BlankInk(int width, int height) {
  const int inX = width > 2 ? 1 : 0;
  const int inY = height > 2 ? 1 : 0;
  return {inX, inY, width - 1 - inX, height - 1 - inY};
}

// Counts how many cells, from index 1 on, lie wholly on the screen, up to `count`. A row that
// sticks out above or below, or starts left of the screen, gives 0.
std::size_t CellsOnScreen(const LetterGrid& grid, std::size_t count) {
  if (grid.top < 0 || grid.top + grid.height > kScreenHeight || grid.pitch < 1 || grid.width < 1) {
    return 0;
  }
  if (CellX(grid, 1) < 0) return 0;
  // With left 0 and pitch and width 8 this is 632 / 8 = 79, and cell 79 covers 632 to 639.
  const int fit = (kScreenWidth - grid.width - grid.left) / grid.pitch;
  return fit < 1 ? 0 : std::min(count, static_cast<std::size_t>(fit));
}

void LetterCells(const LetterGrid& grid, std::size_t first, const std::uint8_t* text,
                 std::size_t count, const InkBoxes& ink) {
  if (count == 0 || grid.width < 1 || grid.height < 1 || grid.pitch < 1) return;
  TextLayer& layer = TheLayer();
  const std::size_t last = first + count - 1;
  // Cells that touch or overlap leave no gaps, so one box covers them all. With a wider pitch,
  // lettering of other grids may stand in the gaps and must stay, so each cell is covered by
  // itself.
  if (grid.pitch <= grid.width) {
    const PixelBox span{CellX(grid, first), grid.top, CellX(grid, last) + grid.width - 1,
                        grid.top + grid.height - 1};
    const LetterRun* own = nullptr;
    for (const LetterRun& run : layer.runs) {
      if (run.grid == grid) own = &run;
    }
    Cover(layer, span, own);
  } else {
    for (std::size_t i = first; i <= last; ++i) {
      const LetterRun* own = nullptr;
      // Looked up afresh for each cell, because Cover may have erased runs and moved this one.
      for (const LetterRun& run : layer.runs) {
        if (run.grid == grid) own = &run;
      }
      Cover(layer, CellBox(grid, i), own);
    }
  }
  // Taken after covering, since erasing runs would leave the reference pointing at the wrong one.
  LetterRun& run = RunOf(layer, grid);
  if (run.cells.size() <= last) run.cells.resize(last + 1);
  for (std::size_t i = first; i <= last; ++i) {
    LetteredCell& cell = run.cells[i];
    const std::uint8_t character = text[i - first];
    // Replacing a character must not count twice: a run is erased when its count falls to 0.
    if (!cell.present) ++run.count;
    cell.present = true;
    cell.character = character;
    cell.ink = Moved(ink[character], CellX(grid, i), grid.top);
    // Bounds are not shrunk when a character with less ink replaces another. Too large a box costs
    // a few tests but hides no cell.
    run.bounds = Joined(run.bounds, cell.ink);
  }
  layer.bounds = Joined(layer.bounds, run.bounds);
}

// Has to be called before the pixels are filled: a cell goes if some ink pixel in the box does not
// yet have the attribute. Afterwards all would match and no cell would go.
void FillLettering(PixelBox box, std::uint8_t attribute) {
  RemoveWhere(TheLayer(), box, nullptr, [&](const LetteredCell& cell) {
    const PixelBox changed = Common(cell.ink, box);
    for (int y = changed.top; y <= changed.bottom; ++y) {
      const std::uint8_t* row = PixelAt(0, y);
      for (int x = changed.left; x <= changed.right; ++x) {
        if (row[x] != attribute) return true;
      }
    }
    return false;
  });
}

// Compares with the pixel as it is now, so this too has to come before the plot.
void PlotLettering(int x, int y, std::uint8_t attribute) {
  if (*PixelAt(x, y) == attribute) return;
  Cover(TheLayer(), PixelBox{x, y, x, y}, nullptr);
}

// False is certain; true may mean just the space between cells.
bool LetteringMayMeet(PixelBox box) {
  return Meet(TheLayer().bounds, box);
}

// Saves the pixels of the ink a put is about to touch, for Put to compare once it is done. Cells
// are noted by run and cell index, so the layer must not change in between.
InkUnderPut::InkUnderPut(PixelBox box) : box_(box) {
  const TextLayer& layer = TheLayer();
  if (!Meet(layer.bounds, box)) return;
  for (std::size_t r = 0; r < layer.runs.size(); ++r) {
    const LetterRun& run = layer.runs[r];
    if (!Meet(run.bounds, box)) continue;
    const auto [from, to] = CellsMeeting(run, box.left, box.right);
    for (int i = from; i <= to; ++i) {
      const LetteredCell& cell = run.cells[static_cast<std::size_t>(i)];
      if (!cell.present || !Meet(cell.ink, box)) continue;
      const PixelBox under = Common(cell.ink, box);
      // An offset rather than a pointer, because pixels_ moves as it grows.
      saved_.push_back({r, static_cast<std::size_t>(i), under, pixels_.size()});
      for (int y = under.top; y <= under.bottom; ++y) {
        pixels_.insert(pixels_.end(), PixelAt(under.left, y), PixelAt(under.right, y) + 1);
      }
    }
  }
}

void InkUnderPut::Put(const CapturedLettering* captured) {
  TextLayer& layer = TheLayer();
  bool removed = false;
  for (const Saved& saved : saved_) {
    const std::uint8_t* before = pixels_.data() + saved.at;
    bool same = true;
    for (int y = saved.under.top; y <= saved.under.bottom && same; ++y) {
      const auto width = static_cast<std::size_t>(saved.under.right - saved.under.left + 1);
      same = std::memcmp(before, PixelAt(saved.under.left, y), width) == 0;
      before += width;
    }
    // A put that leaves the visible ink as it was keeps the character.
    if (same) continue;
    LetterRun& run = layer.runs[saved.run];
    run.cells[saved.cell].present = false;
    --run.count;
    removed = true;
  }
  // Runs are erased after the last saved cell is handled, since the saved indexes count the runs
  // as they were.
  if (removed) {
    for (LetterRun& run : layer.runs) RecomputeBounds(run);
    std::erase_if(layer.runs, [](const LetterRun& run) { return run.count == 0; });
    RecomputeBounds(layer);
  }
  // Comes last, so that stale cells are gone first; a captured cell landing in a saved slot would
  // otherwise be removed with it.
  if (captured != nullptr) PlaceLettering(*captured, box_.left, box_.top);
}

void ForgetLettering() {
  TextLayer& layer = TheLayer();
  layer.runs.clear();
  layer.bounds = kNothing;
}

// Moves the lettering up with the picture and drops cells whose ink passes the top edge: ink at 10
// scrolled by 16 would be at -6. The grid's top may go negative while the ink below it still
// shows.
void ScrollLettering(int pixels) {
  TextLayer& layer = TheLayer();
  for (LetterRun& run : layer.runs) {
    run.grid.top -= pixels;
    for (LetteredCell& cell : run.cells) {
      if (!cell.present) continue;
      cell.ink = Moved(cell.ink, 0, -pixels);
      if (cell.ink.top < 0) {
        cell.present = false;
        --run.count;
      }
    }
    RecomputeBounds(run);
  }
  std::erase_if(layer.runs, [](const LetterRun& run) { return run.count == 0; });
  RecomputeBounds(layer);
}

// Logs a box drawn around exactly one line of text as a kMarked event with that text. The frame
// itself is not part of the inside, and cells that reach into it do not count.
void NoteBoxDrawn(PixelBox box, int attribute) {
  if (!FollowingTextLog()) return;
  const PixelBox inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  if (IsEmpty(inside)) return;
  const std::vector<PlacedCell> cells = PlacedCells(TheLayer(), inside);
  // The cells are sorted by y, so equal ends mean they all share one row.
  if (cells.empty() || cells.front().y != cells.back().y) return;
  const std::vector<ScreenLine> lines = LinesOf(cells);
  if (lines.size() != 1) return;
  LogText(TextEvent::kMarked, true, lines[0].x, lines[0].y, lines[0].text, attribute);
}

// Copies the lettering of an area with coordinates relative to its corner, or gives nullptr when
// no cell lies wholly inside.
std::shared_ptr<const CapturedLettering> CaptureLettering(PixelBox area) {
  const TextLayer& layer = TheLayer();
  if (!Meet(layer.bounds, area)) return nullptr;
  auto captured = std::make_shared<CapturedLettering>();
  for (const LetterRun& run : layer.runs) {
    if (!Meet(run.bounds, area)) continue;
    LetterRun taken;
    taken.grid = run.grid;
    taken.grid.top -= area.top;
    taken.grid.left -= area.left;
    taken.bounds = kNothing;
    for (std::size_t i = 0; i < run.cells.size(); ++i) {
      const LetteredCell& cell = run.cells[i];
      if (!cell.present || !Inside(cell.ink, area)) continue;
      // Cells keep their index, so the grid's left may turn negative: with left 60 and pitch 8,
      // cell 5 is at 100; for an area from 96 the left becomes -36 and cell 5 is at 4.
      if (taken.cells.size() <= i) taken.cells.resize(i + 1);
      taken.cells[i] = cell;
      taken.cells[i].ink = Moved(cell.ink, -area.left, -area.top);
      taken.bounds = Joined(taken.bounds, taken.cells[i].ink);
      ++taken.count;
    }
    if (taken.count > 0) captured->runs.push_back(std::move(taken));
  }
  if (captured->runs.empty()) return nullptr;
  return captured;
}

// Adds captured cells at a new corner, joining a run that has the same grid. It removes nothing
// that they cover; Put has done that before calling.
void PlaceLettering(const CapturedLettering& captured, int left, int top) {
  TextLayer& layer = TheLayer();
  for (const LetterRun& taken : captured.runs) {
    LetterGrid grid = taken.grid;
    grid.top += top;
    grid.left += left;
    LetterRun& run = RunOf(layer, grid);
    // Grown but never cut, since the run may hold cells further right.
    if (run.cells.size() < taken.cells.size()) run.cells.resize(taken.cells.size());
    for (std::size_t i = 0; i < taken.cells.size(); ++i) {
      if (!taken.cells[i].present) continue;
      LetteredCell& cell = run.cells[i];
      if (!cell.present) ++run.count;
      cell = taken.cells[i];
      cell.ink = Moved(cell.ink, left, top);
      run.bounds = Joined(run.bounds, cell.ink);
    }
    layer.bounds = Joined(layer.bounds, run.bounds);
  }
}

}  // namespace vexa
