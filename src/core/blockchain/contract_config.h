#pragma once

// The packaged chain configuration, read once during the proof-stack warm-up.
// A missing or unreadable file leaves the built-in values in force.

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

namespace velkaris {

class ContractConfig {
public:
    static constexpr const char* kPackagedFile = ":/assets/config/velkaris_contract.json";

    static const nlohmann::ordered_json& current();
    // True while the built-in values are in force.
    static bool usesFallback();
    // Reads `filePath`; on any failure the built-in values apply. Never throws.
    static void load(const QString& filePath);
};

// Loads the packaged chain configuration; never throws.
QCoro::Task<> initContractConfig();

} // namespace velkaris
