/*
 * Decides when a changed frame may be sent from the time of the last one and the answer still
 * owed, which Sent, Answered and Reset keep up to date.
 */
#include "host/terminal/frame_pacer.h"

#include <algorithm>

namespace vexa {

FramePacer::Decision FramePacer::Decide(Clock::time_point now, bool changed,
                                        bool outputPending) const {
  if (!changed || outputPending) return {};
  if (!lastSent_) return {true, std::nullopt};
  const Clock::time_point intervalEnds = *lastSent_ + kFrameInterval;
  if (terminalAnswers_ && awaited_ > 0) {
    // With an answer owed, 40 ms after a frame the retry is set for 5 s after it; once answered,
    // sending is allowed.
    const Clock::time_point givenUp = *lastSent_ + kAnswerTimeout;
    if (now < givenUp) return {false, givenUp};
  }
  if (now < intervalEnds) return {false, intervalEnds};
  return {true, std::nullopt};
}

void FramePacer::Sent(Clock::time_point now) {
  lastSent_ = now;
  if (terminalAnswers_) awaited_ = 1;  // an earlier answer still to come is not waited for
}

void FramePacer::Answered() {
  awaited_ = std::max(awaited_ - 1, 0);
}

void FramePacer::Reset() {
  awaited_ = 0;
}

}  // namespace vexa
