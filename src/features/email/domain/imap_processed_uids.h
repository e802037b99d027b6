#pragma once

// The unseen messages of a mailbox already known to be processed, by UID.
// A UID names the same message only while the mailbox keeps its
// UIDVALIDITY; under another one the list says nothing.

#include <QList>

namespace velkaris {

struct ImapProcessedUids {
    qint64 uidValidity = 0;
    QList<qint64> uids;

    bool operator==(const ImapProcessedUids&) const = default;
};

} // namespace velkaris
