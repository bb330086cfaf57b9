// When a frame may go to the terminal. Frames go out only when the picture
// changed, at most 30 a second, and only after the terminal has answered the
// device attributes' query sent after the last frame: a terminal answers in
// order, so the answer says it has taken (drawn) that frame. Over a slow link the
// frames in between are dropped, never queued: what goes out is always the
// picture as it stands. A terminal that did not answer the query when the host
// asked what it can do is paced by time and by what the host could write alone.
#pragma once

#include <chrono>
#include <optional>

namespace vexa {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr Clock::duration kFrameInterval = std::chrono::microseconds(1000000 / 30);
  // An answer lost on the way (it never is in the terminals tried) holds the
  // frames back this long at most.
  static constexpr Clock::duration kAnswerTimeout = std::chrono::seconds(5);

  explicit FramePacer(bool terminalAnswers) : terminalAnswers_(terminalAnswers) {}

  struct Decision {
    bool send = false;
    // When not now: when to decide again (nullopt: when the answer or the
    // output's room comes, or the picture changes).
    std::optional<Clock::time_point> retryAt;
  };

  // `changed`: the picture differs from the last frame sent. `outputPending`: the
  // host still holds bytes the terminal has not taken.
  Decision Decide(Clock::time_point now, bool changed, bool outputPending) const;

  // A frame went out (with the query after it) at `now`.
  void Sent(Clock::time_point now);

  // The terminal answered the device attributes' query.
  void Answered();

  // The terminal was taken again or redrawn whole: nothing is awaited.
  void Reset();

 private:
  bool terminalAnswers_;
  int awaited_ = 0;  // answers still to come
  std::optional<Clock::time_point> lastSent_;
};

}  // namespace vexa
