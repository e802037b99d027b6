#pragma once

// Whether every entry row of an incoming bundle carries its tag links. A
// backup, and every delta this version writes, carries them with each row,
// so a row without links has no tags. Chunks written by earlier versions sent
// a row's links only with the first of its chunks: there a row without links
// says nothing about its tags, and the merge leaves the local tags as they are.

namespace velkaris {

enum class MergeTagLinks { complete, partial };

} // namespace velkaris
