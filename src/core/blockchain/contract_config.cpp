/*
 * Reads the chain configuration from a JSON file into one process-wide state and answers questions
 * about it. load() overwrites the general settings and stores a profile for each chain it
 * recognises; the free functions then read from that state and return copies. Before a load, or
 * after one that could not read its file, chains answer with their default profiles. A change to
 * the configuration is seen at the next call, because callers hold no reference into the state.
 */
#include "core/blockchain/contract_config.h"

#include "core/debug/velkaris_log.h"

#include <QFile>
#include <QSet>
#include <QUrl>

namespace velkaris {

namespace {

using Json = nlohmann::ordered_json;

struct Settings {
    QString walletLinkUrl;
    QString walletConnectProjectId;
    QString monitorApiUrl;
    QString monitorApiKey;
};

struct State {
    std::vector<ProofChainProfile> profiles;
    Settings settings;
};

// A local static is built at first use, so code that runs during static initialisation can call it
// too.
State& state() {
    static State s;
    return s;
}

// Keeps at most one profile per chain. A known chain is replaced in its place, so a reload does
// not change the order that allProofChainProfiles() reports.
void store(const ProofChainProfile& profile) {
    for (ProofChainProfile& p : state().profiles) {
        if (p.id == profile.id) {
            p = profile;
            return;
        }
    }
    state().profiles.push_back(profile);
}

// The pointer goes into the vector and store() may move its elements, so use it before the next
// store or reset and do not keep it.
const ProofChainProfile* stored(ProofChainId id) {
    for (const ProofChainProfile& p : state().profiles) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

// A missing key, a value that is not a string and blank text all give an empty string, which the
// rest of the code reads as "not set".
QString settingOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

// A file that cannot be used is reported once per path and reason, not on
// every re-read.
void reportOnce(const QString& path, const QString& reason) {
    static QSet<QString> reported;
    // The line break keeps path and reason apart in the key; the same file can still be reported
    // again for a different reason.
    const QString key = path + QLatin1Char('\n') + reason;
    if (reported.contains(key)) return;
    reported.insert(key);
    VelkarisLog::w(QStringLiteral("App"),
                   QStringLiteral("Chain configuration %1 %2; proofs stay unconfigured").arg(path, reason));
}

std::optional<Json> readObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportOnce(path, QStringLiteral("cannot be read"));
        return std::nullopt;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // test catches together with valid JSON of another kind, such as an array.
    Json parsed = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        reportOnce(path, QStringLiteral("is not a JSON object"));
        return std::nullopt;
    }
    return parsed;
}

// Letter case does not matter: "Sepolia" and "SEPOLIA" name the same chain. load() skips an entry
// whose name gives nothing here.
std::optional<ProofChainId> chainNamed(const std::string& name) {
    const QString lower = QString::fromStdString(name).toLower();
    if (lower == QLatin1String("sepolia")) return ProofChainId::sepolia;
    if (lower == QLatin1String("gnosis")) return ProofChainId::gnosis;
    return std::nullopt;
}

} // namespace

QString ContractConfig::sourcePath() {
    // A variable that is set but blank counts as unset, so the packaged file is used.
    const QString named = qEnvironmentVariable(kOverrideVariable).trimmed();
    return named.isEmpty() ? QString::fromLatin1(kPackagedFile) : named;
}

void ContractConfig::load(const QString& filePath) {
    const std::optional<Json> file = readObject(filePath);
    // An unusable file changes nothing: settings and profiles of an earlier load stay as they
    // were.
    if (!file) return;
    const Json& root = *file;
    Settings& s = state().settings;
    // Each setting is assigned even when its key is absent, so a reload clears what the new file
    // no longer names.
    s.walletLinkUrl = settingOf(root, "VELKARIS_WALLET_LINK_URL");
    s.walletConnectProjectId = settingOf(root, "VELKARIS_WALLETCONNECT_PROJECT_ID");
    s.monitorApiUrl = settingOf(root, "VELKARIS_MONITOR_API_URL");
    s.monitorApiKey = settingOf(root, "VELKARIS_MONITOR_API_KEY");

    const auto chains = root.find("proofChains");
    if (chains != root.end() && chains->is_object()) {
        for (const auto& [name, value] : chains->items()) {
            const std::optional<ProofChainId> id = chainNamed(name);
            if (!id || !value.is_object()) continue;
            store(ProofChainProfile::fromJson(*id, value));
        }
    }
    // The single-chain layout: per-chain keys at the top level describe
    // Sepolia, but only when they name a registry.
    if (stored(ProofChainId::sepolia) == nullptr) {
        // Runs after the "proofChains" loop, so an explicit Sepolia entry wins over keys at the
        // top level.
        const ProofChainProfile topLevel = ProofChainProfile::fromJson(ProofChainId::sepolia, root);
        if (topLevel.hasRegistry()) store(topLevel);
    }
}

void ContractConfig::reset() { state() = State{}; }

QCoro::Task<> initContractConfig() {
    // Nothing is awaited, so the file is read on the calling thread before the task is handed
    // back.
    ContractConfig::load(ContractConfig::sourcePath());
    co_return;
}

ProofChainProfile proofChainProfile(ProofChainId id) {
    const ProofChainProfile* p = stored(id);
    return p != nullptr ? *p : ProofChainProfile::defaults(id);
}

std::vector<ProofChainProfile> allProofChainProfiles() { return state().profiles; }

bool isSepoliaProofChainId(std::optional<std::int64_t> chainId) {
    // No chain id counts as Sepolia; otherwise the comparison uses the configured id, which a
    // loaded profile may set.
    return !chainId || *chainId == proofChainProfile(ProofChainId::sepolia).chainId;
}

QString velkarisRegistryAddress() { return proofChainProfile(ProofChainId::sepolia).registryAddress; }

QString velkarisWalletLinkUrl() { return state().settings.walletLinkUrl; }

QString velkarisWalletConnectProjectId() {
    // Only the project id has this second source; the other settings stay empty when the file in
    // use lacks them. The packaged value is read once per process, and reset() does not forget it.
    if (!state().settings.walletConnectProjectId.isEmpty()) return state().settings.walletConnectProjectId;
    // The packaged file carries the product's own project id; it also serves
    // when another configuration file replaces the packaged one.
    static const QString packaged = [] {
        QFile file(QString::fromLatin1(ContractConfig::kPackagedFile));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        const Json root = Json::parse(file.readAll().toStdString(), nullptr, false);
        return root.is_object() ? settingOf(root, "VELKARIS_WALLETCONNECT_PROJECT_ID") : QString();
    }();
    return packaged;
}

QString velkarisMonitorApiUrl() { return state().settings.monitorApiUrl; }

QString velkarisMonitorApiKey() { return state().settings.monitorApiKey; }

HttpHeaders velkarisMonitorApiHeaders() {
    const QString& key = state().settings.monitorApiKey;
    if (key.isEmpty()) return {};
    const QUrl url(state().settings.monitorApiUrl);
    // An empty or relative address has no scheme and so gets no header either; the comparison
    // ignores case, so "HTTPS" passes.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return {};
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key.toUtf8()}};
}

} // namespace velkaris
