#pragma once

#include <QString>

namespace velkaris {

// Logs a plain progress text at info level under the tag "App".
void velkarisDebugPrint(const QString& text);

} // namespace velkaris
