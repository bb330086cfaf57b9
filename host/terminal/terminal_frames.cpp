#include "host/terminal/terminal_frames.h"

#include <utility>

#include "host/terminal/terminal_output.h"
#include "machine/render.h"

namespace vexa {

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
    out += kEndCutOffSequence;
    if (kittyShown_) out += KittyDeleteImage();
    kittyShown_ = false;
    out += kClearToBlack;
    out += kHideCursor;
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
        cursor = TextCursor{screen.cursor->top / kCellHeight + 1,
                            screen.cursor->left / kTextCellWidth + 1};
      }
      text_.Encode(screen.text, screen.palette, cursor, plan, out);
      break;
    }
    case Kind::kKitty:
    case Kind::kSixel:
    case Kind::kHalfBlocks:
      WritePicture(screen, plan, out);
      break;
    case Kind::kNotShown:
    case Kind::kTooSmall: {
      const std::string notice = NoticeText(plan, size);
      if (notice != lastNotice_) AppendNotice(out, notice, size.columns, size.rows);
      lastNotice_ = notice;
      break;
    }
  }
  if (out.size() > start) out += "\x1b[0m";
}

void TerminalFrameWriter::WritePicture(const ScreenToShow& screen, const ScreenPlan& plan,
                                       std::string& out) {
  const IndexedPicture* picture = &screen.picture;
  if (screen.cursor) {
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
      if (*picture == lastKitty_) return;
      kitty_.Encode(*picture, plan.row, plan.column, out);
      kittyShown_ = true;
      lastKitty_ = *picture;
      return;
    case ScreenPlan::Kind::kSixel:
      sixel_.Encode(*picture, plan.row, plan.column, plan.cellHeight, out);
      return;
    default:
      blocks_.Encode(*picture, plan, out);
      return;
  }
}

}  // namespace vexa
