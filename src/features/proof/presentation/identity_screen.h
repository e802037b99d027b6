#pragma once

// The proof identity: what kind of key it is, its address with copy and
// explorer actions, the recovery phrase and private key behind a warning,
// the chain it is used on and whether its account is ready for sponsored
// proofs; and the ways to back it up, restore it, or link it to a wallet.

#include "core/blockchain/wallet_service.h"
#include "core/di/provider_container.h"
#include "features/proof/domain/wallet_backup_texts.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velkaris {

class AppBarTitle;
class BackAction;
class SettingsDocumentLayout;

class IdentityScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kHiddenPhrase = "•••• •••• •••• •••• •••• ••••";
    static constexpr auto kHiddenKey = "••••••••••••••••";

    explicit IdentityScreen(ProviderContainer& container, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isBackupBusy() const { return m_backupBusy; }
    bool isSecretVisible() const { return m_secretVisible; }

    // The backup texts in the current language.
    static WalletBackupTexts backupTexts();

    // What the buttons do.
    QCoro::Task<> refresh();
    QCoro::Task<> toggleSecretVisibility();
    QCoro::Task<> backupPdf();
    QCoro::Task<> restoreFromBackup();
    QCoro::Task<> linkWallet();
    void copyAddress();
    void openAddressInExplorer();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> afterIdentityChange();
    QCoro::Task<> readSecrets();
    void rebuild();
    QWidget* buildContent();

    ProviderContainer& m_container;
    std::shared_ptr<WalletService> m_wallet;
    BackAction* m_back;
    AppBarTitle* m_title;
    SettingsDocumentLayout* m_document;
    QWidget* m_holder;
    QWidget* m_content = nullptr;
    bool m_loading = true;
    bool m_backupBusy = false;
    bool m_secretVisible = false;
    std::optional<QString> m_phrase;
    std::optional<QString> m_key;
};

} // namespace velkaris
