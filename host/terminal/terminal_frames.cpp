/*
 * Turns a snapshot of the machine's screen into the bytes that bring the terminal up to date. The
 * plan for the mode and size picks text, a picture or a notice, and a picture has the cursor
 * painted in and is scaled before it reaches an encoder. What the terminal holds is remembered
 * between calls, so each output is right only if the earlier ones arrived in order; after a loss,
 * Forget must come before the next Write.
 */
#include "host/terminal/terminal_frames.h"

#include <utility>

#include "host/terminal/terminal_output.h"
#include "machine/render.h"

namespace vexa {

// Fills only the half that the mode selects; the other keeps what an earlier call left there, so
// readers must go by screen.mode.
void TakeScreenOf(const Machine& machine, ScreenToShow& screen) {
  screen.mode = machine.mode;
  if (machine.mode == ScreenMode::kGraphics) {
    PictureOfGraphicsScreen(machine, screen.picture);
  } else {
    screen.text = machine.text;
    screen.palette = PaletteOf(machine.registers);
  }
}

void TerminalFrameWriter::Write(const ScreenToShow& screen, const TerminalSize& size,
                                std::string& out) {
  const std::size_t start = out.size();
  const ScreenPlan plan = PlanScreen(screen.mode, mode_, size);
  if (whole_ || !(plan == lastPlan_)) {
    // Goes first, or a sequence left open by a cut-off frame would swallow the deletions after it.
    out += kEndCutOffSequence;
    if (kittyShown_) out += KittyDeleteImage();
    // A width above 0 means the terminal still holds the cursor's image, even while it is hidden.
    if (kittyCursor_.width > 0) out += KittyDeleteImage(kKittyCursorImageId);
    kittyShown_ = false;
    kittyCursor_ = {};
    kittyCursorShown_ = false;
    out += kClearToBlack;
    out += kHideCursor;
    // The clear made all remembered content untrue; an encoder that kept its own would leave
    // unchanged parts black.
    sixel_.Forget();
    blocks_.Forget();
    text_.Forget();
    lastKitty_ = {};
    lastNotice_.clear();
    whole_ = false;
  }
  lastPlan_ = plan;
  using Kind = ScreenPlan::Kind;
  switch (plan.kind) {
    case Kind::kText: {
      // The cursor's box lies on rows 14 and 15 of its 9 x 16 cell.
      std::optional<TextCursor> cursor;
      if (screen.cursor) {
        // Pixels to cells counted from 1: top 46 and left 27 give row 46 / 16 + 1 = 3 and column
        // 27 / 9 + 1 = 4.
        cursor = TextCursor{screen.cursor->top / kCellHeight + 1,
                            screen.cursor->left / kTextCellWidth + 1};
      }
      text_.Encode(screen.text, screen.palette, cursor, plan, out);
      break;
    }
    case Kind::kKitty:
    case Kind::kSixel:
    case Kind::kHalfBlocks:
      WritePicture(screen, plan, size, out);
      break;
    case Kind::kNotShown:
    case Kind::kTooSmall: {
      const std::string notice = NoticeText(plan, size);
      if (notice != lastNotice_) AppendNotice(out, notice, size.columns, size.rows);
      lastNotice_ = notice;
      break;
    }
  }
  // Resets the attributes only after output, so that an unchanged screen appends nothing.
  if (out.size() > start) out += "\x1b[0m";
}

void TerminalFrameWriter::WritePicture(const ScreenToShow& screen, const ScreenPlan& plan,
                                       const TerminalSize& size, std::string& out) {
  // Kitty, where the cells' size is known, shows the cursor as an image of its own.
  const bool cursorApart =
      plan.kind == ScreenPlan::Kind::kKitty && size.cellWidth > 0 && size.cellHeight > 0;
  const IndexedPicture* picture = &screen.picture;
  if (screen.cursor && !cursorApart) {
    // Painted on a copy, as the caller's screen is const, and before scaling, so the cursor grows
    // or shrinks with the picture.
    painted_ = screen.picture;
    LayCursorOver(*screen.cursor, painted_);
    picture = &painted_;
  }
  if (plan.picture.width != picture->width || plan.picture.height != picture->height) {
    ScaleNearest(*picture, plan.picture.width, plan.picture.height, scaled_);
    picture = &scaled_;
  }
  switch (plan.kind) {
    case ScreenPlan::Kind::kKitty:
      // A whole frame each time: none when it would be the one shown.
      if (!(*picture == lastKitty_)) {
        kitty_.Encode(*picture, plan.row, plan.column, out);
        kittyShown_ = true;
        lastKitty_ = *picture;
      }
      if (cursorApart) WriteKittyCursor(screen, plan, size, out);
      return;
    case ScreenPlan::Kind::kSixel:
      sixel_.Encode(*picture, plan.row, plan.column, plan.cellHeight, out);
      return;
    default:
      blocks_.Encode(*picture, plan, out);
      return;
  }
}

// The cursor's image over the frame's: placed where a frame with the cursor laid
// over it before scaling would show it, in the same colour; taken away while the
// cursor is off. A blink sends the placement only.
void TerminalFrameWriter::WriteKittyCursor(const ScreenToShow& screen, const ScreenPlan& plan,
                                           const TerminalSize& size, std::string& out) {
  std::optional<KittyCursor> wanted;
  if (screen.cursor) {
    const CursorBox box = ScaleBox(*screen.cursor, screen.picture.width, screen.picture.height,
                                   plan.picture.width, plan.picture.height);
    // A box scaled to no width counts as no cursor, and one on show is then hidden.
    if (box.width > 0) {
      wanted = KittyCursor{
          .row = plan.row + box.top / size.cellHeight,
          .column = plan.column + box.left / size.cellWidth,
          .x = box.left % size.cellWidth,
          .y = box.top % size.cellHeight,
          .width = box.width,
          .height = box.height,
          .color = screen.picture.palette[CursorRegister(*screen.cursor, screen.picture.palette)]};
    }
  }
  if (!wanted) {
    if (kittyCursorShown_) out += KittyHideCursor();
    kittyCursorShown_ = false;
    return;
  }
  if (kittyCursorShown_ && *wanted == kittyCursor_) return;
  // Hiding leaves kittyCursor_ as it was, so a cursor coming back with the same size and colour
  // finds its image still held.
  const bool held = kittyCursor_.width == wanted->width && kittyCursor_.height == wanted->height &&
                    kittyCursor_.color == wanted->color;
  AppendKittyCursor(*wanted, !held, out);
  kittyCursor_ = *wanted;
  kittyCursorShown_ = true;
}

}  // namespace vexa
