#pragma once

// A log buffer line split back into the columns of the log viewer.

#include "core/debug/app_log_buffer.h"

#include <QString>

namespace velkaris {

struct ParsedLogMessage {
    QString tag;
    // "DBG", "INF", "WRN" or "ERR"; empty for a continuation line.
    QString level;
    QString message;

    bool operator==(const ParsedLogMessage&) const = default;
};

// A normal line ("[tag] INF message") gives its three parts; a continuation
// line ("[tag]" and at least two blanks) its tag and text with an empty
// level; any other text keeps the entry's own tag and level and is the
// message whole. A message may span several lines.
ParsedLogMessage parseLogMessage(const AppLogEntry& entry);

} // namespace velkaris
