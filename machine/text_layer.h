// What the screen says: the text layer. Everything lettered on the graphics
// screen, with the lettering service (PutCharacterImages, which the kit's
// lettering uses) or as text at the cursor (PrintText), is kept here as character
// codes in their cells, as the screen changes: a drawing that covers a cell's ink
// removes the cell, a new letter in a cell replaces it, a mode change or a cleared
// screen empties the layer, and a block taken with GetImage carries the cells it
// holds to wherever PutImage puts it back. A character without an image is kept
// as the program gave it: it is what the line says. The text screen's words are
// its own cells (Machine::text); the layer is the graphics screen's.
//
// It is read two ways: as it stands (LetteredRuns, ScreenLines, ScreenText: what
// a copy or a snapshot takes), and as a log of what was lettered and printed, in
// the order it was, that a host reads from a position it remembers (FollowTextLog,
// ReadTextLog: what a transcript or a screen reader takes). The layer is kept
// always and costs nothing per line of a listing's bottom row (the held row hands
// it its cells when it is drawn); the log is kept only while someone follows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct Machine;

// A box of screen pixels, both corners included.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Where one lettering call puts its cells: cell i at (left + pitch i, top), each
// width x height pixels. Cells of one grid are one line of lettering: where they
// overlap (the kit's 7-pixel cells 6 apart), they never cover one another.
struct LetterGrid {
  int top = 0;
  int left = 0;
  int pitch = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const LetterGrid&, const LetterGrid&) = default;
};

// A lettered cell: its character and its ink, the box of the pixels that make the
// character out (for a character that draws nothing, the cell inset by a pixel).
struct LetteredCell {
  std::uint8_t character = 0;
  bool present = false;
  PixelBox ink;
};

// The cells of one grid; cells[i] is cell i.
struct LetterRun {
  LetterGrid grid;
  std::vector<LetteredCell> cells;
  std::size_t count = 0;  // cells present
  PixelBox bounds;        // holds the ink of every cell present
};

// The graphics screen's lettering.
struct TextLayer {
  std::vector<LetterRun> runs;
  PixelBox bounds;  // holds every run's bounds; empty when there is no cell
};

// Cells side by side on one grid, as a snapshot lists them: cell k of `text` at
// (x + pitch k, y). `text` is code page 437.
struct LetteredRun {
  int x = 0;
  int y = 0;
  int pitch = 0;
  int width = 0;
  int height = 0;
  std::string text;
};

// A row of letters as text (code page 437): on the graphics screen the cells whose
// tops are at `y`, left to right from the first at `x`, each gap between them as
// many blanks as cells would fill it; on the text screen row `y` from column `x`
// = 1. Trailing blanks are trimmed.
struct ScreenLine {
  int x = 0;
  int y = 0;
  std::string text;
};

// The graphics screen's cells in reading order (none while the text screen shows).
std::vector<LetteredRun> LetteredRuns(const Machine& machine);
// What the screen says, one line per row of letters in reading order (rows that
// say nothing are left out); the text screen as its 25 rows.
std::vector<ScreenLine> ScreenLines(const Machine& machine);
// The same as UTF-8, each line ended by a line feed: what a copy of the screen takes.
std::string ScreenText(const Machine& machine);

// The log. Each entry is one call as it happened: a lettering call (its cells on
// the screen), a PrintText (on either screen; kTyped while ReadLine echoes a line
// being typed), a screen made empty (a mode change, ClearScreen; `screen` is the
// one now showing), a box drawn around one row of letters without covering them
// (kMarked: the row's text, in the box's colour), as a menu marks a command, or
// the text screen as it stood as it went (kTextScreen: its 25 rows of 80
// characters one after the other, logged just before a mode change or ClearScreen
// takes it away, when anything was on it).
enum class TextEvent : std::uint8_t { kLettered, kPrinted, kTyped, kCleared, kMarked, kTextScreen };

struct LoggedText {
  std::uint64_t number = 0;  // 1 for the first entry logged, one more for each after it
  TextEvent event = TextEvent::kLettered;
  bool graphics = true;  // on the graphics screen, else on the text screen
  // Where it begins: the first cell's top-left pixel on the graphics screen, the
  // cursor's column and row (from 1) on the text screen; 0, 0 for kCleared.
  int x = 0;
  int y = 0;
  int attribute = 0;  // kMarked: the box's colour
  // kLettered: how far apart the cells are, in pixels (rounded, at most 255);
  // kPrinted and kTyped on the graphics screen: the text cells' width.
  int pitch = 0;
  std::string_view text;  // code page 437; valid during the visit only
};

// Where a reader stands in the log.
struct TextLogPosition {
  std::uint64_t number = 1;  // the next entry it reads
  std::uint64_t offset = 0;  // where that entry starts in the log's room
};

// Starts keeping the log if it is not kept yet; the position of the next entry.
TextLogPosition FollowTextLog();
// Visits the entries from `from` on that the log still holds, oldest first, and
// returns the position after the last. An entry the log let go of before the
// reader came is skipped: the first visited entry's number says how many were.
TextLogPosition ReadTextLog(TextLogPosition from,
                            const std::function<void(const LoggedText&)>& visit);
// Called when the log is about to let go of entries to make room (its room is a
// fixed 256 KiB): a reader that must see every entry reads them there. Nothing
// may be drawn or lettered from it. Empty: none.
void OnTextLogFull(std::function<void()> drain);
// Stops keeping the log and forgets it (tests, and a run's end).
void StopTextLog();

// For the services that draw, letter and print (machine/ only).

namespace text_log_detail {
inline bool following = false;  // someone follows the log: the services log to it
}  // namespace text_log_detail
inline bool FollowingTextLog() {
  return text_log_detail::following;
}
// `attribute` is kMarked's colour and kLettered's pitch (from 0 to 255).
void LogText(TextEvent event, bool graphics, int x, int y, std::string_view text,
             int attribute = 0);
// Logs the text screen as it stands (kTextScreen), unless it is blank.
void LogTextScreen(const Machine& machine);

// The ink boxes of a typeface's characters, relative to the cell's top-left.
using InkBoxes = std::array<PixelBox, 256>;
// The ink of an image block: the box of its pixels that differ from its top-left
// one (its paper); a block of one attribute gets itself inset by a pixel.
PixelBox InkOf(const std::uint16_t* words, int width, int height);
// The ink of a cell that draws nothing.
PixelBox BlankInk(int width, int height);

// Cells first..first + count - 1 of `grid` now say text[0..count): the cells of
// other grids whose ink their boxes cover are removed first. Each cell's box
// lies wholly on the screen.
void LetterCells(const LetterGrid& grid, std::size_t first, const std::uint8_t* text,
                 std::size_t count, const InkBoxes& ink);
// How many of cells 1..count of `grid`, from the first on, lie wholly on the screen.
std::size_t CellsOnScreen(const LetterGrid& grid, std::size_t count);
// A drawing removes the cells whose ink it changes. Before `attribute` is written
// to every pixel of the box (on the screen)...
void FillLettering(PixelBox box, std::uint8_t attribute);
// ...or to the pixel at (x, y).
void PlotLettering(int x, int y, std::uint8_t attribute);
// Whether a drawing inside the box could meet any cell's ink (for drawings that
// plot their pixels one by one).
bool LetteringMayMeet(PixelBox box);
// Around PutImage of a block over the box (on the screen): made before the
// pixels are put, it keeps what they were under the cells' ink; Put, after, removes
// the cells whose ink changed and places the lettering the block brings (replace
// mode), the box's top-left being the block's.
struct CapturedLettering;
class InkUnderPut {
 public:
  explicit InkUnderPut(PixelBox box);
  void Put(const CapturedLettering* captured);

 private:
  struct Saved {
    std::size_t run;
    std::size_t cell;
    PixelBox under;
    std::size_t at;  // in pixels_
  };
  PixelBox box_;
  std::vector<Saved> saved_;
  std::vector<std::uint8_t> pixels_;
};
// The screen was made empty.
void ForgetLettering();
// Everything moved up by `pixels` rows (text output scrolls); cells whose ink left
// the screen are removed.
void ScrollLettering(int pixels);
// A box outline was drawn: logs the row of letters it marks, if any (only while
// the log is followed).
void NoteBoxDrawn(PixelBox box, int attribute);

// The cells whose ink lies wholly inside `area`, as GetImage takes them with the
// block (positions relative to the area's top-left); null for none.
struct CapturedLettering {
  std::vector<LetterRun> runs;
};
std::shared_ptr<const CapturedLettering> CaptureLettering(PixelBox area);
// A block put back in replace mode at (left, top) brings its cells along.
void PlaceLettering(const CapturedLettering& captured, int left, int top);

}  // namespace vexa
