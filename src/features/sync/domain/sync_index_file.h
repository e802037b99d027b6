#pragma once

// An index file as a transport found it: its name without ".tarvoidx" (the
// publishing device's sync instance key) and the stored bytes.

#include <QByteArray>
#include <QString>

namespace velkaris {

struct SyncIndexFile {
    QString name;
    QByteArray bytes;

    bool operator==(const SyncIndexFile&) const = default;
};

} // namespace velkaris
