#pragma once

namespace velkaris {

// What the developer log viewer shows: one buffer, both, or only warnings and
// errors of both.
enum class DevLogFilter { app, lumivex, all, warnings };

} // namespace velkaris
