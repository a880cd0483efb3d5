// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The reference sensor's check, pure: a model of the table behind the
// gears (the motor's steps less the lash the search measured), the stretch
// of the turn over which the sensor is active, and every step's reading
// judged against it. A real sensor becomes active at one edge of its
// stretch coming one way and at the other edge coming back, so each
// crossing is judged against the edge of its own direction; stops are
// judged where the model stands clear of the edges by the tolerance.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "drive/Direction.hpp"

namespace talverno {

class ReferenceCheck {
 public:
  // What the search saw, as motor positions: the sensor becoming active in
  // the approach sense, going off again further on, and becoming active
  // coming back the other way.
  struct Search {
    long onApproach = 0;
    long offBeyond = 0;
    long onComingBack = 0;
  };
  // A disagreement: the steps between where an edge was expected and where
  // it was seen, from the same direction (signed, counter-clockwise
  // positive); none when it was not seen where it had to be.
  struct Finding {
    std::optional<long> off;
  };

  // A turn of `stepsPerTurn` motor steps, a tolerance in steps either side
  // of an edge, the approach sense of the reference, and the lash assumed
  // until a search measures it. A new turn forgets the reference.
  void configure(std::int32_t stepsPerTurn, long toleranceSteps, Direction approach, long assumedLash);
  // The sensor's width in steps, from a saved setting: with it the first
  // crossing takes the reference, before any search (0: unknown).
  void setKnownWidth(long steps);
  bool watchesForFirstEdge() const { return !known_ && knownWidth_ > 0; }

  // A motor step was made (the motor now at `motor`) and the sensor read.
  std::optional<Finding> step(long motor, Direction direction, bool active);
  // A motor step made where the sensor could not be read (a firmware's
  // move): the model follows the gears and nothing is judged.
  void follow(long motor, Direction direction);
  // The sensor read at rest: what the next step is judged against.
  void seen(bool active) { wasActive_ = active; }
  // A move begins, or ends where the sensor reads `active`.
  void moveStarted() { entered_ = false; }
  // With `lookOn`, a stop well inside the stretch with the sensor off is
  // not judged at once: the edge the count came onto the sensor by is
  // looked for further on (missPending), so that the steps lost are
  // counted; without, it is a loss whose count is unknown.
  std::optional<Finding> moveEnded(bool active, bool lookOn = false);

  // The search's end: the motor at `motor`, having just become active in
  // the approach sense again; the lash and the width follow from `seen`.
  void setFromSearch(const Search& seen, long motor);
  void forget() {
    known_ = false;
    pending_.reset();
    pass_ = {};
  }
  bool known() const { return known_; }
  // The sensor's place is the reference again: the model follows the table
  // by the steps a finding said were lost.
  void acceptOff(long off);

  long toleranceSteps() const { return tolerance_; }
  long widthSteps() const { return width_; }
  long lashSteps() const { return lash_; }
  // Whether the model stands on the reference, and whether the sensor
  // became active (and was judged) in the move in hand.
  bool atReference() const;
  // The model's table from the reference, signed, within half a turn.
  long stepsFromReference() const;
  // Entered where it stops, or within the tolerance of it: a table that
  // missed steps after the edge, further into the sensor, proves nothing.
  bool enteredThisMove() const { return entered_ && std::labs(table() - enteredAt_) <= tolerance_; }
  // The sense in which the model last came into the sensor's stretch: a
  // sensor missing there is further that way.
  Direction entryDirection() const { return entry_; }
  // The sense of an edge passed without being seen, none when none was.
  std::optional<Direction> pendingDirection() const {
    return pending_ ? std::optional<Direction>(pending_->direction) : std::nullopt;
  }
  // Edges seen where they were expected so far.
  long judged() const { return judged_; }

 private:
  long circ(long steps) const;       // signed, within half a turn
  long within(long position) const;  // 0 .. turn-1
  long table() const { return motor_ - gap_; }
  bool inside(long table) const;
  long high() const { return low_ + width_ - 1; }

  std::int32_t turn_ = 0;
  long tolerance_ = 2;
  Direction approach_ = Direction::CounterClockwise;
  long lash_ = 0;
  long motor_ = 0;
  long gap_ = 0;  // motor less table: 0 bearing counter-clockwise, -lash bearing clockwise
  long run_ = 0;  // steps in one sense since the last reversal
  std::optional<Direction> last_;
  bool known_ = false;
  long low_ = 0;    // the stretch's counter-clockwise-most table step ...
  long width_ = 0;  // ... and its width, in table steps
  long knownWidth_ = 0;
  bool wasActive_ = false;
  bool entered_ = false;
  long enteredAt_ = 0;  // the table where the sensor was last seen coming on where expected
  Direction entry_ = Direction::CounterClockwise;
  long judged_ = 0;
  // An edge the model passed by more than the tolerance without seeing it:
  // judged when it is seen, or at the move's end.
  struct Pending {
    long expected;
    Direction direction;
    bool on;
  };
  std::optional<Pending> pending_;
  // The pass in hand (the steps since the last reversal): the table where
  // the sensor was last seen on in it (counted on, not within a turn), and
  // whether the table stood before the edge where it comes on.
  struct Pass {
    std::optional<long> lastOn;
    bool before = false;
  } pass_;
};

}  // namespace talverno
