#pragma once

// One complete server response as it came off the wire: its lines (without
// the line end) and the literals between them. Line i, for every i below the
// number of literals, ends with the announcement "{n}" of literal i, which
// follows it; the last line ends the response. A literal too large to keep
// was read and thrown away and is none here.

#include <QByteArray>

#include <optional>
#include <vector>

namespace velkaris {

struct ImapRawResponse {
    std::vector<QByteArray> lines;
    std::vector<std::optional<QByteArray>> literals;

    // The first line: tag, status and text of a response without literals.
    const QByteArray& firstLine() const { return lines.front(); }
    bool isContinuation() const { return !lines.empty() && lines.front().startsWith('+'); }
};

} // namespace velkaris
