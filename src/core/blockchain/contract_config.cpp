#include "core/blockchain/contract_config.h"

#include "core/debug/velkaris_log.h"

#include <QFile>

namespace velkaris {

namespace {

struct State {
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    bool fallback = true;
};

State& state() {
    static State s;
    return s;
}

} // namespace

const nlohmann::ordered_json& ContractConfig::current() { return state().config; }

bool ContractConfig::usesFallback() { return state().fallback; }

void ContractConfig::load(const QString& filePath) {
    QFile file(filePath);
    nlohmann::ordered_json parsed;
    if (file.open(QIODevice::ReadOnly)) {
        parsed = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    }
    if (parsed.is_discarded() || !parsed.is_object()) {
        state() = State{};
        VelkarisLog::i(QStringLiteral("App"), QStringLiteral("Chain configuration not readable; using built-in values"));
        return;
    }
    state().config = std::move(parsed);
    state().fallback = false;
}

QCoro::Task<> initContractConfig() {
    ContractConfig::load(QString::fromLatin1(ContractConfig::kPackagedFile));
    co_return;
}

} // namespace velkaris
