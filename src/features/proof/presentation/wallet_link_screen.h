#pragma once

// Links the proof identity to an external wallet: the configured wallet link
// page runs the WalletConnect dialog inside a web view and reports the
// wallet's address and its signature of the derivation message through the
// "VelkarisBridge" channel. The screen closes with that result, or with
// nothing when the user leaves it.
//
// Only the configured page's origin is listened to: a page the view was led
// to elsewhere cannot hand in a signature. The web engine starts when the
// screen first opens, never with the application.

#include "core/di/provider_container.h"
#include "features/proof/domain/wallet_link_result.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;
class QStackedLayout;
class QWebChannel;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace velkaris {

class AppBarTitle;
class BackAction;
class WalletLinkBridge;
class WalletLinkPage;

class WalletLinkScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, notConfigured, error, ready };

    WalletLinkScreen(ProviderContainer& container, std::int64_t chainId, QWidget* parent = nullptr);
    ~WalletLinkScreen() override;

    std::int64_t chainId() const { return m_chainId; }
    State state() const;
    QString errorText() const { return m_error; }
    bool isDone() const { return m_done; }
    QWebEngineView* webView() const { return m_view; }
    WalletLinkPage* page() const { return m_page; }
    QPushButton* openInBrowserButton() const { return m_openInBrowser; }

    // A message the page posted while its main frame showed `frameUrl`.
    void handleBridgeMessage(const QString& text, const QUrl& frameUrl);
    // Whether the view may navigate to `url`; other links go to
    // `launchWalletUrl` or nowhere.
    bool handleNavigation(const QUrl& url);
    void launchWalletUrl(const QUrl& url);

Q_SIGNALS:
    // The screen's state or texts changed (tests wait for it).
    void stateChanged();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> initWebView();
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void setLoading(bool loading);
    void showState();
    void retranslate();

    ProviderContainer& m_container;
    std::int64_t m_chainId;
    QString m_projectId;
    QUrl m_pageUrl;
    bool m_loading = true;
    bool m_configured = true;
    bool m_done = false;
    QString m_error;

    BackAction* m_back;
    AppBarTitle* m_title;
    QStackedLayout* m_stack;
    QWidget* m_progress;
    QWidget* m_notConfigured;
    QLabel* m_notConfiguredText;
    QPushButton* m_openInBrowser;
    QLabel* m_errorLabel;
    QWidget* m_ready;
    QLabel* m_hint;
    QWebEngineProfile* m_profile = nullptr;
    WalletLinkPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    WalletLinkBridge* m_bridge = nullptr;
    QWebEngineView* m_view = nullptr;
};

} // namespace velkaris
