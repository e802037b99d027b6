#pragma once

// How a merge treats a local entry it recognises (same uuid or fingerprint):
// a sync brings it up to date when the incoming one is newer and different; a
// backup import never overwrites it. Both refresh a root's revision slot.

namespace velkaris {

enum class MergePolicy { backupImport, sync };

} // namespace velkaris
