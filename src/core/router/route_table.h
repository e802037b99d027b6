#pragma once

// The application's route table: every screen's path, name, parameters with
// their defaults, the redirects and the developer-mode gates. `match` needs no
// widgets, so the table is checked on its own.

#include "shared/domain/capture_args.h"

#include <QString>
#include <QStringList>

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace velkaris {

struct RouteDefinition {
    QString path;     // full path; a segment ":name" is a path parameter
    QString name;
    bool developerGated = false;
    QString redirectTo; // non-empty: the route only sends the user there
};

// A location resolved against the table, with the typed parameters the
// screens are built from.
struct RouteMatch {
    QString name;
    QString pattern;  // the route's full path
    QString location; // the location finally shown (after redirects)
    bool developerGated = false;
    std::map<QString, QString> pathParameters;
    std::map<QString, QString> queryParameters;

    // "/capture": the entry to edit, absent for a new entry; the prefill.
    std::optional<std::int64_t> captureEntryId;
    CaptureArgs captureArgs;
    // "/entry": -1 when missing or not an integer.
    std::int64_t entryId = -1;
    // "/topics/:uid": empty when missing.
    QString topicUid;
    // "/settings/backup-analyze": the file to analyse.
    std::optional<QString> backupPath;
    // "/settings/identity/wallet-link": the Sepolia test network by default.
    std::int64_t chainId = 11155111;
};

class RouteTable {
public:
    // Redirects followed one after another before the location counts as broken.
    static constexpr int kMaxRedirects = 5;
    static constexpr std::int64_t kDefaultChainId = 11155111;

    explicit RouteTable(std::vector<RouteDefinition> routes) : m_routes(std::move(routes)) {}
    // The application's table.
    static const RouteTable& standard();

    const std::vector<RouteDefinition>& routes() const { return m_routes; }

    // Resolves `location` ("/entry?id=4"); empty when no route matches or the
    // redirects go round in circles. `extra` is the object handed over with
    // the navigation.
    std::optional<RouteMatch> match(const QString& location, const std::any& extra = {}) const;

    // A decimal integer query value; empty when missing or malformed.
    static std::optional<std::int64_t> parseInteger(const std::optional<QString>& text);

private:
    const RouteDefinition* find(const QStringList& segments, std::map<QString, QString>& params) const;
    std::vector<RouteDefinition> m_routes;
};

} // namespace velkaris
