#pragma once

// The developer's view of the proof machinery: the identity's address, the
// chain new proofs go to, the paymaster's EntryPoint deposit from the
// monitoring API, the gas of the proofs made since the program started and
// which chains are configured. It changes nothing; its only network access
// is the deposit query.

#include "core/blockchain/big_int.h"
#include "core/di/provider_container.h"
#include "features/settings/data/paymaster_monitor_client.h"
#include "shared/utils/instant.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;

class ProofMonitoringScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProofMonitoringScreen(ProviderContainer& container, QWidget* parent = nullptr);

    const std::optional<BigInt>& deposit() const { return m_deposit; }
    bool isLoading() const { return m_loading; }
    QToolButton* refreshButton() const { return m_refresh; }
    // The texts the page shows, top to bottom (for tests and accessibility).
    QStringList visibleTexts() const;

    // Queries the deposit again (what the refresh button does).
    void loadPaymaster();
    static QString sampleTime(const Instant& at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<> loadInto(QPointer<ProofMonitoringScreen> screen, PaymasterMonitorClient client);
    void rebuild();

    ProviderContainer& m_container;
    std::optional<BigInt> m_deposit;
    bool m_loading = false;
    PaymasterMonitorClient m_client;
    AppBarTitle* m_title;
    QToolButton* m_refresh;
    QWidget* m_body;
    QVBoxLayout* m_rows;
    QWidget* m_content = nullptr;
};

} // namespace velkaris
