#pragma once

// Work cut into parts that the calling thread and a pool's threads share.

#include <functional>

class QThreadPool;

namespace velkaris {

// Runs `part(0)` … `part(count - 1)`, each once, on the calling thread and
// on up to `count - 1` helpers started on `pool`; whoever is free takes the
// next part. The caller takes parts as well and then waits only for parts
// already begun: a helper that gets a thread after the last part was taken
// ends at once without touching the caller's state, so a pool whose threads
// are all busy (or that the caller itself belongs to) costs no waiting.
// Returns when every part has run.
void runPartsTogether(QThreadPool* pool, int count, const std::function<void(int)>& part);

} // namespace velkaris
