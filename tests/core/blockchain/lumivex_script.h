#pragma once

// Plays a script through the verification library's scripted mode for the
// duration of a test, with no default endpoint anywhere in reach.

#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_session.h"

#include "support/test_support.h"

#include <QFile>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace velkaris::test {

class LumivexScript {
public:
    LumivexScript() {
        LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{});
        LumivexSession::reset();
        qputenv("LUMIVEX_SCRIPT_FILE", m_dir.file(QStringLiteral("script.json")).toUtf8());
    }
    ~LumivexScript() {
        qunsetenv("LUMIVEX_SCRIPT_FILE");
        LumivexSession::reset();
        LumivexSession::setTiming(std::nullopt);
        LumivexDefaultChains::setOverride(std::nullopt);
    }
    LumivexScript(const LumivexScript&) = delete;
    LumivexScript& operator=(const LumivexScript&) = delete;

    // `calls`: one entry per context, as the library's scripted mode reads them.
    void play(nlohmann::ordered_json calls, nlohmann::ordered_json methodSupport = nlohmann::ordered_json::object()) {
        nlohmann::ordered_json script{{"run", QUuid::createUuid().toString().toStdString()},
                                      {"methodSupport", std::move(methodSupport)},
                                      {"calls", std::move(calls)}};
        QFile f(m_dir.file(QStringLiteral("script.json")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the script");
        f.write(QByteArray::fromStdString(script.dump()));
    }

    static nlohmann::ordered_json steps(nlohmann::ordered_json list) {
        return nlohmann::ordered_json{{"steps", std::move(list)}};
    }

private:
    TempDir m_dir;
};

} // namespace velkaris::test
