#pragma once

// The endpoints a verification client uses for a chain when its profile names
// none, by kind. Every call gives fresh lists. Tests replace the whole table
// so that no test can reach a public endpoint.

#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace velkaris {

class LumivexDefaultChains {
public:
    struct Endpoints {
        QStringList checkpointz;
        QStringList beaconApis;
        QStringList ethRpcs;
        QStringList provers;
    };

    static Endpoints forChain(std::int64_t chainId);

    static QStringList defaultCheckpointz(std::int64_t chainId) { return forChain(chainId).checkpointz; }
    static QStringList defaultBeaconApis(std::int64_t chainId) { return forChain(chainId).beaconApis; }
    static QStringList defaultEthRpcs(std::int64_t chainId) { return forChain(chainId).ethRpcs; }
    static QStringList defaultProvers(std::int64_t chainId) { return forChain(chainId).provers; }

    // Puts `table` in place of the built-in endpoints (chains it lacks get
    // empty lists); no value restores them.
    static void setOverride(std::optional<std::map<std::int64_t, Endpoints>> table);
};

} // namespace velkaris
