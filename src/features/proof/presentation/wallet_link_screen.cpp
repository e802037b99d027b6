// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "wallet_link_screen.h"

#include "core/blockchain/contract_config.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "features/proof/domain/wallet_link_bridge_message.h"
#include "features/proof/domain/wallet_link_navigation.h"
#include "features/proof/presentation/wallet_link_bridge.h"
#include "features/proof/presentation/wallet_link_page.h"
#include "platform/system_opener.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace velkaris {

namespace wallet_link_screen_detail {

// Gives the page `VelkarisBridge.postMessage(text)` (and the chain id and
// project id as `VelkarisBridge.chainId` / `.projectId` once connected).
// Messages posted before the channel is up are kept and sent then; the page
// hears "velkarisbridgeready" on its document once it is (never before the
// document has been parsed) and `VelkarisBridge.ready` turns true.
constexpr auto kBridgeGlue = R"JS(
(function () {
  if (window.VelkarisBridge) return;
  var pending = [];
  var remote = null;
  var bridge = {
    ready: false,
    chainId: null,
    projectId: null,
    postMessage: function (text) {
      text = String(text);
      if (remote) remote.postMessage(text); else pending.push(text);
    }
  };
  window.VelkarisBridge = bridge;
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) return false;
    new QWebChannel(qt.webChannelTransport, function (channel) {
      remote = channel.objects.VelkarisBridge;
      bridge.chainId = remote.chainId;
      bridge.projectId = remote.projectId;
      pending.splice(0).forEach(function (t) { remote.postMessage(t); });
      bridge.ready = true;
      // After the page's own scripts have run, so that their listeners hear it.
      var announce = function () { document.dispatchEvent(new Event('velkarisbridgeready')); };
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', announce);
      else announce();
    });
    return true;
  }
  // The transport may appear only after the document was created: look
  // again for a while.
  var tries = 0;
  (function attempt() {
    if (connect() || ++tries > 400) return;
    setTimeout(attempt, 25);
  })();
})();
)JS";

// Joins Qt's own channel library and the glue into one script. The library has to come first,
// because the glue calls `new QWebChannel`. The glue looks for the transport every 25 ms and gives
// up after 400 waits, about 10 seconds. A missing library throws, which `initWebView` turns into
// the error state.
QString channelScriptSource() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The web channel script is missing");
    return QString::fromUtf8(file.readAll()) + QString::fromUtf8(kBridgeGlue);
}

// The browser engine refuses to run its sandbox as the super-user; it then
// has to be told so before it starts.
void allowEngineAsRoot() {
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// Puts equal stretches above and below the child. The holder is made without a parent and gets one
// when it is added to the stack.
QWidget* centred(QWidget* child) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

} // namespace wallet_link_screen_detail

// Builds one stack page for each `State` and leaves the choice between them to `showState`. The
// web view is not made here: `initWebView` adds it to the `m_ready` page once the configuration is
// known.
WalletLinkScreen::WalletLinkScreen(ProviderContainer& container, std::int64_t chainId, QWidget* parent)
    : QWidget(parent), m_container(container), m_chainId(chainId) {
    using namespace wallet_link_screen_detail;
    setObjectName(QStringLiteral("walletLinkScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_progress = centred(new ProgressRing(28, 3));
    m_stack->addWidget(m_progress);

    m_notConfigured = new QWidget;
    auto* nc = new QVBoxLayout(m_notConfigured);
    nc->setContentsMargins(24, 24, 24, 24);
    nc->setSpacing(16);
    m_notConfiguredText = new QLabel;
    m_notConfiguredText->setObjectName(QStringLiteral("walletLinkNotConfigured"));
    m_notConfiguredText->setWordWrap(true);
    m_notConfiguredText->setAlignment(Qt::AlignCenter);
    m_openInBrowser = new QPushButton;
    m_openInBrowser->setObjectName(QStringLiteral("walletLinkOpenInBrowser"));
    connect(m_openInBrowser, &QPushButton::clicked, this, [this] {
        // The address is read at the time of the click. An empty one makes an invalid `QUrl`, and
        // nothing is opened.
        const QUrl url(velkarisWalletLinkUrl());
        if (url.isValid()) m_container.read(systemOpenerProvider)->openUrl(url);
    });
    nc->addStretch(1);
    nc->addWidget(m_notConfiguredText);
    nc->addWidget(m_openInBrowser, 0, Qt::AlignHCenter);
    nc->addStretch(1);
    m_stack->addWidget(m_notConfigured);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("walletLinkError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setContentsMargins(24, 24, 24, 24);
    m_stack->addWidget(m_errorLabel);

    m_ready = new QWidget;
    auto* ready = new QVBoxLayout(m_ready);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(8);
    m_hint = new QLabel;
    m_hint->setObjectName(QStringLiteral("walletLinkHint"));
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(16, 4, 16, 4);
    // The hint may not grow beyond its preferred height, which leaves the remaining space to the
    // web view added below it.
    m_hint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    ready->addWidget(m_hint);
    m_stack->addWidget(m_ready);
    column->addWidget(body, 1);

    retranslate();
    showState();
    // Must stay last: the coroutine runs at once up to its first real wait, and may reach
    // `showState` before this constructor returns, so all the stack pages have to exist. Dropping
    // the task does not stop it.
    auto preparing = initWebView();
    Q_UNUSED(preparing);
}

WalletLinkScreen::~WalletLinkScreen() {
    // The page must go before its profile, and the view before its page.
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

// The order of the tests is the ranking of the states. Missing configuration wins over an error,
// and an error over loading, so a failure before `m_view` exists shows as an error and not as an
// endless ring. Ready needs both a view and a finished load.
WalletLinkScreen::State WalletLinkScreen::state() const {
    if (!m_configured) return State::notConfigured;
    if (!m_error.isEmpty()) return State::error;
    if (m_loading || !m_view) return State::loading;
    return State::ready;
}

// Prepares the web view in a fixed order: configuration, address check, profile with the glue
// script, page, channel, view, and only then the load. It ends early in the not configured state,
// or in the error state when a step throws a standard exception.
QCoro::Task<> WalletLinkScreen::initWebView() {
    using namespace wallet_link_screen_detail;
    QPointer<WalletLinkScreen> self(this);
    co_await initContractConfig();
    // The user may have left during the wait, and no member may be touched after that.
    if (!self) co_return;
    m_projectId = velkarisWalletConnectProjectId();
    const QString address = velkarisWalletLinkUrl().trimmed();
    // The page lives outside the program: without its address (or without a
    // WalletConnect project) there is nothing to show.
    if (m_projectId.isEmpty() || address.isEmpty()) {
        // Set before `setLoading`, which picks the stack page from the flags as they are at that
        // moment.
        m_configured = false;
        setLoading(false);
        co_return;
    }
    try {
        m_pageUrl = QUrl(address, QUrl::StrictMode);
        // The address has to pass the same `decide` test that `handleNavigation` applies to each
        // navigation; otherwise the view would refuse its own start page. The exception is caught
        // below and its text shown on the error page.
        if (!m_pageUrl.isValid() || m_pageUrl.host().isEmpty() ||
            WalletLinkNavigation::decide(m_pageUrl) != WalletLinkNavigation::Decision::insideView)
            throw std::runtime_error("Invalid wallet link page address");
        allowEngineAsRoot();
        // A profile of its own that keeps nothing on disk: the wallet session
        // is needed for one signature only.
        m_profile = new QWebEngineProfile(this);
        m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        QWebEngineScript glue;
        glue.setName(QStringLiteral("velkaris-bridge"));
        glue.setSourceCode(channelScriptSource());
        // Runs before the page's own scripts, so `VelkarisBridge` exists when they first look for
        // it. The profile must hold the script before the page loads.
        glue.setInjectionPoint(QWebEngineScript::DocumentCreation);
        // The same world as in `setWebChannel` below. In different worlds the glue would find no
        // `qt.webChannelTransport` and never connect.
        glue.setWorldId(QWebEngineScript::MainWorld);
        // Embedded frames get no bridge object from this script, only the main frame does.
        glue.setRunsOnSubFrames(false);
        m_profile->scripts()->insert(glue);

        // No parent is given, so the destructor has to delete the page. The handler captures this
        // screen, which is why the page must not outlive it.
        m_page = new WalletLinkPage(m_profile, [this](const QUrl& url) { return handleNavigation(url); });
        m_channel = new QWebChannel(m_page);
        m_bridge = new WalletLinkBridge(m_chainId, m_projectId, m_channel);
        // The glue looks the object up as `channel.objects.VelkarisBridge`, so this name and the
        // script must change together.
        m_channel->registerObject(QString::fromLatin1(WalletLinkBridge::kChannelName), m_bridge);
        m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
        // The bridge passes on bare text without its origin, so the address the page shows at this
        // moment is added for the origin check.
        connect(m_bridge, &WalletLinkBridge::messagePosted, this,
                [this](const QString& text) { handleBridgeMessage(text, m_page ? m_page->url() : QUrl()); });
        connect(m_page, &QWebEnginePage::loadingChanged, this,
                [this](const QWebEngineLoadingInfo& info) { onLoadingChanged(info); });

        m_view = new QWebEngineView(m_ready);
        m_view->setObjectName(QStringLiteral("walletLinkWebView"));
        m_view->setPage(m_page);
        // The cast relies on the constructor having given `m_ready` a `QVBoxLayout`.
        static_cast<QVBoxLayout*>(m_ready->layout())->addWidget(m_view, 1);
        // Loading starts after all the connections are made, so no message or loading change is
        // missed.
        m_page->load(m_pageUrl);
        // `m_view` is set now but `m_loading` is still true, so the ring stays until the load is
        // reported as finished.
        showState();
    } catch (const std::exception& e) {
        // The error text is stored before `setLoading`, because `showState` reads it. Objects made
        // before the failure stay until the destructor deletes them.
        m_error = QString::fromUtf8(e.what());
        setLoading(false);
    }
}

// Turns the end of a load into a state. The start of a load falls to the default case, so later
// navigations inside the view do not bring the ring back.
void WalletLinkScreen::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus: setLoading(false); break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A wallet link the view cannot open itself has already gone to the
        // system; the page stays.
        if (info.errorString().contains(QLatin1String("ERR_UNKNOWN_URL_SCHEME"))) break;
        // A failure with neither an error page nor a text is passed over and leaves the state as
        // it was.
        if (!info.isErrorPage() && info.errorString().isEmpty()) break;
        // `m_error` is not cleared anywhere in this class, so a later successful load does not
        // bring the web view back.
        m_error = info.errorString().isEmpty() ? QStringLiteral("Page failed to load") : info.errorString();
        setLoading(false);
        break;
    default: break;
    }
}

void WalletLinkScreen::setLoading(bool loading) {
    m_loading = loading;
    showState();
}

// Takes the page's messages until the first success. The origin is compared before the text is
// parsed, so a message from elsewhere has no effect at all, not even a notice.
void WalletLinkScreen::handleBridgeMessage(const QString& text, const QUrl& frameUrl) {
    if (m_done) return;
    // Only the configured page may speak: a page the view was led to (a link,
    // a redirect) could otherwise hand in a signature of its own.
    if (!WalletLinkNavigation::sameOrigin(frameUrl, m_pageUrl)) return;
    const WalletLinkBridgeMessage message = WalletLinkBridgeMessage::parse(text);
    switch (message.kind()) {
    case WalletLinkBridgeMessage::Kind::ignored: return;
    case WalletLinkBridgeMessage::Kind::success:
        // Set before `pop`, so that a repeated success message cannot close a second screen.
        m_done = true;
        // A hidden screen leaves the router alone. The answer is a `WalletLinkResult` inside
        // `std::any`, the type `runWalletLinkFlow` casts to.
        if (isVisible()) m_container.read(appRouterProvider)->pop(std::any(message.result()));
        return;
    case WalletLinkBridgeMessage::Kind::error:
        // An error leaves `m_done` false, so the user can try again on the same page.
        if (isVisible()) AppSnackBar::show(this, message.errorText());
        return;
    }
}

// Returning true lets the view load the address. For an outside link the system is asked first and
// false returned, so the link page stays loaded and can still report its signature.
bool WalletLinkScreen::handleNavigation(const QUrl& url) {
    switch (WalletLinkNavigation::decide(url)) {
    case WalletLinkNavigation::Decision::insideView: return true;
    case WalletLinkNavigation::Decision::outside: launchWalletUrl(url); return false;
    case WalletLinkNavigation::Decision::refused: return false;
    }
    return false;
}

void WalletLinkScreen::launchWalletUrl(const QUrl& url) {
    const std::optional<QUrl> target = WalletLinkNavigation::externalTarget(url);
    // Anything but a wallet link or an https page stays refused.
    if (!target) return;
    // The notice appears only if the system opener reports failure and the screen is still
    // visible.
    if (!m_container.read(systemOpenerProvider)->openUrl(*target) && isVisible())
        AppSnackBar::show(this, tr("Error: ") + tr("Could not open the wallet link."));
}

// Brings the visible stack page in line with `state()`. It has to be called after each change to a
// flag or to `m_error`, since nothing else switches pages.
void WalletLinkScreen::showState() {
    switch (state()) {
    case State::loading: m_stack->setCurrentWidget(m_progress); break;
    case State::notConfigured:
        // The button needs an address to open: it shows when only the project id is missing and
        // hides when the page address is missing.
        m_openInBrowser->setVisible(!velkarisWalletLinkUrl().trimmed().isEmpty());
        m_stack->setCurrentWidget(m_notConfigured);
        break;
    case State::error:
        m_errorLabel->setText(tr("Error: ") + m_error);
        m_stack->setCurrentWidget(m_errorLabel);
        break;
    case State::ready: m_stack->setCurrentWidget(m_ready); break;
    }
    // The not configured text depends on `m_projectId` and `m_configured`, which may have changed
    // since the texts were last set.
    retranslate();
    Q_EMIT stateChanged();
}

void WalletLinkScreen::retranslate() {
    m_title->setTitle(tr("Link wallet"));
    // With both settings missing the project id is named first; the page address is asked for once
    // the id is there.
    if (m_projectId.isEmpty() && !m_configured) {
        m_notConfiguredText->setText(
            tr("WalletConnect is not configured. Add VELKARIS_WALLETCONNECT_PROJECT_ID to "
               "assets/config/velkaris_contract.json (Reown Cloud project ID)."));
    } else {
        m_notConfiguredText->setText(tr("The wallet link page is not configured. Add VELKARIS_WALLET_LINK_URL to "
                                        "assets/config/velkaris_contract.json."));
    }
    m_openInBrowser->setText(tr("Open wallet page in browser"));
    m_hint->setText(
        tr("Choose your wallet in the browser dialog, then confirm the one-time Velkaris signature."));
    // The error label is put together again because its prefix is translated; the error text
    // itself stays as it was stored.
    if (!m_error.isEmpty()) m_errorLabel->setText(tr("Error: ") + m_error);
}

void WalletLinkScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void WalletLinkScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

namespace wallet_link_screen_registration {
const ScreenRegistry::Registration kRoute{
    "settingsIdentityWalletLink", [](const RouteMatch& match, ProviderContainer& c) -> QWidget* {
        // The chain id comes from the matched route and is fixed for the life of the screen; the
        // bridge passes it to the page.
        return new WalletLinkScreen(c, match.chainId);
    }};
} // namespace wallet_link_screen_registration

} // namespace velkaris
