#pragma once

// The object the wallet link page talks to as "VelkarisBridge": it tells the
// page the chain and the WalletConnect project to use, and passes on the
// texts the page posts.

#include <QObject>
#include <QString>

#include <cstdint>

namespace velkaris {

class WalletLinkBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 chainId READ chainId CONSTANT)
    Q_PROPERTY(QString projectId READ projectId CONSTANT)
public:
    static constexpr auto kChannelName = "VelkarisBridge";

    WalletLinkBridge(std::int64_t chainId, QString projectId, QObject* parent = nullptr)
        : QObject(parent), m_chainId(chainId), m_projectId(std::move(projectId)) {}

    qint64 chainId() const { return m_chainId; }
    QString projectId() const { return m_projectId; }

    // Called by the page with a JSON text.
    Q_INVOKABLE void postMessage(const QString& text) { Q_EMIT messagePosted(text); }

Q_SIGNALS:
    void messagePosted(const QString& text);

private:
    qint64 m_chainId;
    QString m_projectId;
};

} // namespace velkaris
