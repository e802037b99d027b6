#pragma once

// Content shared in from other applications. The desktop build has no share
// channel from the system, so nothing arrives on its own; the delivery rules
// (empty payloads dropped, repeats within five minutes ignored) are in place
// for hosts that have one.

#include "core/di/provider_container.h"
#include "shared/domain/capture_args.h"
#include "shared/utils/clock.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

struct SharePayload {
    std::optional<QString> action;
    std::optional<QString> mimeType;
    std::optional<QString> text;
    std::optional<QString> subject;
    std::optional<QString> title;
    std::optional<QString> referrerPackage;
    std::optional<QString> referrerAppLabel;
    QStringList textStreams;
    std::vector<SharedAttachment> files;
    std::vector<std::pair<QString, QString>> extras;

    bool isEmpty() const;
    // Tells one share from another for the repeat check.
    QByteArray fingerprint() const;
};

struct FormattedShare {
    QString content;
    QString metadata;
    QString source;
    QString tagsText;
    std::optional<QString> title;
};

class ShareIntentFormatter {
public:
    static FormattedShare format(const SharePayload& payload);
};

class ShareIntentService {
public:
    using Callback = std::function<void(const SharePayload&)>;
    // A repeat of the last delivered share within this window is dropped.
    static constexpr std::int64_t kDedupeWindowSeconds = 300;

    explicit ShareIntentService(std::shared_ptr<const Clock> clock) : m_clock(std::move(clock)) {}
    virtual ~ShareIntentService() = default;

    QCoro::Task<> initialize(Callback callback);
    // Asks again for a share that started or woke the application.
    QCoro::Task<> checkPendingShare();
    bool isInitialized() const { return static_cast<bool>(m_callback); }

    // Passes a payload to the callback unless it is empty or a recent repeat.
    void deliver(const SharePayload& payload);

protected:
    // The share the host holds for us; the desktop has none.
    virtual std::optional<SharePayload> fetchInitialShare() { return std::nullopt; }

private:
    void queryInitialShare();

    std::shared_ptr<const Clock> m_clock;
    Callback m_callback;
    QByteArray m_lastFingerprint;
    Instant m_lastDeliveredAt;
};

inline const Provider<ShareIntentService> shareIntentServiceProvider{
    "shareIntentServiceProvider",
    [](Ref& ref) { return std::make_shared<ShareIntentService>(ref.watch(clockProvider)); }};

} // namespace velkaris
