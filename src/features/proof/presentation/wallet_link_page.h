#pragma once

// The web page of the wallet link screen: every navigation is put to the
// screen, which keeps web pages in the view and hands wallet links to the
// system.

#include <QWebEnginePage>

#include <functional>

namespace velkaris {

class WalletLinkPage : public QWebEnginePage {
    Q_OBJECT
public:
    // True lets the view navigate.
    using NavigationHandler = std::function<bool(const QUrl& url)>;

    WalletLinkPage(QWebEngineProfile* profile, NavigationHandler handler, QObject* parent = nullptr)
        : QWebEnginePage(profile, parent), m_handler(std::move(handler)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return m_handler(url); }

private:
    NavigationHandler m_handler;
};

} // namespace velkaris
