#pragma once

// The verification client's set-up as the diagnostics report shows it.

#include "features/settings/domain/lumivex_chain_snapshot.h"

#include <QList>
#include <QString>

namespace velkaris {

struct LumivexInfoSnapshot {
    QString libraryPath;
    bool libraryExists = false;
    // Sepolia first, then Gnosis.
    QList<LumivexChainSnapshot> chains;

    bool operator==(const LumivexInfoSnapshot&) const = default;
};

} // namespace velkaris
