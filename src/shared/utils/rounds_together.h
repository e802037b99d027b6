#pragma once

// Rounds of work cut into parts that the calling thread and a pool's threads
// share, for steps that follow each other without pause: the threads stay
// on between the rounds, so handing a round over costs microseconds where
// waking a thread for it costs a good part of a short round.

#include <functional>

class QThreadPool;

namespace velkaris {

// How many pool threads may help the caller of runRoundsTogether on this
// machine: none where the processors are too few to spare any while the
// helpers wait for the next round.
int roundHelpersAtHand(QThreadPool* pool);

// One look of a thread that waits, within a round, for work another thread
// is doing: a short pause, or, once `looks` (counted here, 0 at the start
// of the wait) is large, a yield to other threads.
void waitALook(int& looks);

// Runs `rounds` rounds. In a round, `work(round, part)` runs once for every
// part 0 … parts - 1, on the calling thread and on up to `helpers` threads
// started on `pool`, whoever is free taking the next part; when all of the
// round's parts are done, `between(round)` runs on the caller alone, and
// then the next round begins. What a round's parts write is seen by
// `between`, and what `between` writes by the next round's parts. A helper
// that gets a thread late joins the round under way, or ends at once after
// the last; a pool whose threads are all busy leaves the caller to run
// everything alone. `between` returns whether to go on: false ends the
// rounds there.
void runRoundsTogether(QThreadPool* pool, int helpers, int rounds, int parts,
                       const std::function<void(int round, int part)>& work,
                       const std::function<bool(int round)>& between);

} // namespace velkaris
