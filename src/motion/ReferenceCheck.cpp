// SPDX-License-Identifier: GPL-2.0-or-later
#include "motion/ReferenceCheck.hpp"

#include <algorithm>
#include <cstdlib>

namespace talverno {

namespace {

long sign(Direction d) { return d == Direction::CounterClockwise ? 1 : -1; }

}  // namespace

void ReferenceCheck::configure(std::int32_t stepsPerTurn, long toleranceSteps, Direction approach, long assumedLash) {
  if (stepsPerTurn != turn_) forget();
  turn_ = stepsPerTurn;
  tolerance_ = toleranceSteps;
  approach_ = approach;
  if (!known_) lash_ = std::max(0L, assumedLash);
}

void ReferenceCheck::setKnownWidth(long steps) { knownWidth_ = std::max(0L, steps); }

long ReferenceCheck::circ(long steps) const {
  long d = within(steps);
  if (d > turn_ / 2) d -= turn_;
  return d;
}

long ReferenceCheck::within(long position) const { return ((position % turn_) + turn_) % turn_; }

bool ReferenceCheck::inside(long table) const { return within(table - low_) < width_; }

bool ReferenceCheck::atReference() const { return known_ && turn_ > 0 && stepsFromReference() == 0; }

long ReferenceCheck::stepsFromReference() const {
  return turn_ > 0 ? circ(table() - (approach_ == Direction::CounterClockwise ? low_ : high())) : 0;
}

std::optional<ReferenceCheck::Finding> ReferenceCheck::step(long motor, Direction direction, bool active) {
  if (turn_ <= 0) return std::nullopt;
  const long before = table();
  motor_ = motor;
  // The gears: the motor turns the lash over after a reversal, the table
  // does not move until they bear again.
  gap_ = direction == Direction::CounterClockwise ? std::min(gap_ + 1, 0L) : std::max(gap_ - 1, -lash_);
  const bool reversed = last_ != direction;
  run_ = reversed ? 1 : run_ + 1;
  last_ = direction;
  const bool was = wasActive_;
  wasActive_ = active;
  const long t = table();
  if (!known_) {
    // A saved width and gears known to bear: the first edge is the reference's.
    if (knownWidth_ > 0 && active && !was && run_ > lash_) {
      width_ = knownWidth_;
      low_ = direction == Direction::CounterClockwise ? t : t - width_ + 1;
      known_ = true;
      entered_ = true;
      enteredAt_ = t;
    }
    return std::nullopt;
  }
  const bool ccw = direction == Direction::CounterClockwise;
  const long onEdge = ccw ? low_ : high(), offEdge = ccw ? high() + 1 : low_ - 1;
  auto past = [&](long x, long edge) { return sign(direction) * circ(x - edge); };
  // This pass: where the table last stood with the sensor on in it, and
  // whether the table stood before the edge where it comes on (a pass that
  // starts beyond it has nothing to cross).
  if (reversed) pass_ = {was ? std::optional<long>(before) : std::nullopt, past(before, onEdge) <= 0};
  if (active) pass_.lastOn = t;
  pass_.before = pass_.before || past(t, onEdge) <= 0;
  if (!inside(before) && inside(t)) entry_ = direction;
  if (active != was) {
    const long edge = active ? onEdge : offEdge;
    if (pending_) {
      // The edge missed earlier, seen now: the steps between them were lost.
      const Pending p = *pending_;
      pending_.reset();
      if (p.on == active && p.direction == direction) return Finding{circ(t - p.expected)};
      return Finding{std::nullopt};
    }
    const long off = circ(t - edge);
    if (std::labs(off) > tolerance_) return Finding{off};
    ++judged_;
    if (active) {
      entered_ = true;
      enteredAt_ = t;
    }
    return std::nullopt;
  }
  if (pending_ || t == before) return std::nullopt;
  // An edge passed by more than the tolerance, the sensor unchanged.
  const long edge = active ? offEdge : onEdge;
  if (past(t, edge) != tolerance_ + 1 || past(before, edge) != tolerance_) return std::nullopt;
  if (!active) {
    // Off: a miss unless the pass came from beyond the edge, or saw the
    // sensor on at this crossing, within the tolerance of the edge (a
    // sensor narrower than the tolerance is gone again). The sensor seen
    // at an earlier crossing, a turn before, excuses nothing.
    const Pass p = pass_;
    pass_ = {};
    const bool seenHere = p.lastOn && sign(direction) * (t - *p.lastOn) <= 2 * tolerance_ + 1;
    if (seenHere || !p.before) return std::nullopt;
  }
  pending_ = Pending{edge, direction, !active};
  return std::nullopt;
}

void ReferenceCheck::follow(long motor, Direction direction) {
  if (turn_ <= 0) return;
  const long before = table();
  motor_ = motor;
  gap_ = direction == Direction::CounterClockwise ? std::min(gap_ + 1, 0L) : std::max(gap_ - 1, -lash_);
  run_ = last_ != direction ? 1 : run_ + 1;
  last_ = direction;
  const long t = table();
  if (!known_) return;
  if (!inside(before) && inside(t)) entry_ = direction;
  // The sensor taken as the model has it, so that no edge is made up at
  // the next reading; a pass not seen is no pass to judge.
  wasActive_ = inside(t);
  pass_ = {};
}

std::optional<ReferenceCheck::Finding> ReferenceCheck::moveEnded(bool active, bool lookOn) {
  if (!known_ || turn_ <= 0) return std::nullopt;
  if (pending_) {
    pending_.reset();
    return Finding{std::nullopt};
  }
  // A stop clear of both edges by the tolerance: inside or outside for sure.
  const long u = within(table() - low_);
  const bool inside = u >= tolerance_ && u <= width_ - 1 - tolerance_;
  const bool outside = u >= width_ && std::min(u - (width_ - 1), turn_ - u) > tolerance_;
  // Found right, a stop proves no more than that: only an edge seen where
  // it was expected tells the position to the tolerance.
  if (inside && !active && lookOn) {
    // The table behind the count: the sensor is further on in the sense the
    // count came onto it, its edge where the count expected it.
    pending_ = Pending{entry_ == Direction::CounterClockwise ? low_ : high(), entry_, true};
    return std::nullopt;
  }
  if ((inside && !active) || (outside && active)) return Finding{std::nullopt};
  return std::nullopt;
}

void ReferenceCheck::setFromSearch(const Search& seen, long motor) {
  const long s = sign(approach_);
  width_ = std::max(1L, s * (seen.offBeyond - seen.onApproach));
  lash_ = std::max(0L, s * (seen.offBeyond - seen.onComingBack) - 1);
  motor_ = motor;
  gap_ = approach_ == Direction::CounterClockwise ? 0 : -lash_;
  last_ = approach_;
  run_ = lash_ + 1;
  const long t = table();
  low_ = approach_ == Direction::CounterClockwise ? t : t - width_ + 1;
  known_ = true;
  wasActive_ = true;
  entered_ = true;
  enteredAt_ = t;
  entry_ = approach_;
  pending_.reset();
  pass_ = {t, true};
}

void ReferenceCheck::acceptOff(long off) {
  low_ += off;
  known_ = true;
  pending_.reset();
  pass_ = {};
}

}  // namespace talverno
