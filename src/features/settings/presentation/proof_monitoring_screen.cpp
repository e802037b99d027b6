// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "proof_monitoring_screen.h"

#include "core/blockchain/contract_config.h"
#include "core/blockchain/wallet_service.h"
#include "core/di/provider_watch.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/data/proof_cost_log.h"
#include "features/settings/domain/paymaster_deposit.h"
#include "proof_chain_labels.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velkaris {

namespace proof_monitoring_screen_impl {

// Makes a wrapped label whose format is forced to plain text, so a value containing < is shown as
// it is instead of being read as markup. The colour is fixed in the style sheet, which is why a
// palette change needs a rebuild. The label has no parent until a layout takes it, and a null name
// leaves the object name unset.
QLabel* text(const QString& value, const QFont& font, const QColor& color, const char* name = nullptr) {
    auto* label = new QLabel(value);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A dense list row: a title and a smaller subtitle below it.
QWidget* denseRow(const QString& title, const QString& subtitle, const KitColorScheme& scheme, const QFont& base,
                  const char* name) {
    // The object name goes to the row, not to its two labels. Rows made in a loop share one name,
    // so a lookup by name can find several.
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(1);
    column->addWidget(text(title, kitFont(KitTextRole::bodyMedium, base), scheme.onSurface));
    column->addWidget(text(subtitle, kitFont(KitTextRole::bodySmall, base), scheme.onSurfaceVariant()));
    return row;
}

} // namespace proof_monitoring_screen_impl
using namespace proof_monitoring_screen_impl;

// The bar, the scroll area and m_rows must exist before the first rebuild(), which writes to all
// of them. That rebuild fills the page at once, and loadPaymaster() then rebuilds it in the
// loading state while the query runs.
ProofMonitoringScreen::ProofMonitoringScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("proofMonitoringScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(8);
    bar->addWidget(new BackAction(container, this));
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_title, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("proofMonitoringRefresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setFixedSize(40, 40);
    m_refresh->setCursor(Qt::PointingHandCursor);
    bar->addWidget(m_refresh);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("proofMonitoringScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the view, so long labels wrap instead of needing the horizontal
    // bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(16, 8, 16, 24);
    m_rows->setSpacing(0);
    // This stretch stays behind the content, because rebuild() inserts each new content widget at
    // index 0.
    m_rows->addStretch(1);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    // Only the deposit is queried again, but the rebuilds around the query also read the gas
    // samples afresh, so a click updates those too.
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadPaymaster(); });
    // A change of developer mode or of the active chain only redraws the page from the state at
    // hand; neither starts a deposit query.
    watchProvider(container, effectiveDeveloperModeProvider, this, [this] { rebuild(); });
    watchProvider(container, activeProofChainProvider, this, [this] { rebuild(); });
    rebuild();
    loadPaymaster();
}

// A QCoro task starts running when it is called and goes on after its handle is destroyed, so the
// handle can be dropped here. The caller gets control back at the first real suspension.
void ProofMonitoringScreen::loadPaymaster() { [[maybe_unused]] auto task = loadInto(QPointer(this), m_client); }

// Static, with a guarded pointer in place of this, because the screen may be destroyed while the
// query is pending. The client is taken by value, so its copy lives in the coroutine and does not
// depend on the screen's member. Up to the first co_await the code runs inside the caller, so the
// screen needs no check there.
QCoro::Task<> ProofMonitoringScreen::loadInto(QPointer<ProofMonitoringScreen> screen, PaymasterMonitorClient client) {
    screen->m_loading = true;
    screen->rebuild();
    // An empty result means that no deposit could be had; rebuild() then shows the "unavailable"
    // line in place of an amount.
    std::optional<BigInt> deposit = co_await client.fetchPaymasterDeposit();
    // A screen closed meanwhile keeps nothing.
    if (!screen) co_return;
    screen->m_deposit = std::move(deposit);
    screen->m_loading = false;
    screen->rebuild();
}

// Gives local time, with the day first for German and the month first for every other language. 5
// May 2025 at 14:07:09 becomes "5. Mai 2025 14:07:09" in German and "May 5, 2025 14:07:09" in
// English. The month name comes from the default locale, while the time is in 24-hour form
// everywhere.
QString ProofMonitoringScreen::sampleTime(const Instant& at) {
    const QDateTime local = at.toLocalDateTime();
    const QLocale locale;
    const QString date = locale.language() == QLocale::German ? locale.toString(local.date(), QStringLiteral("d. MMM yyyy"))
                                                              : locale.toString(local.date(), QStringLiteral("MMM d, yyyy"));
    return date + QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm:ss"));
}

// Redraws everything from the current state: a new content widget is filled completely, then
// swapped for the old one. It queries nothing itself, so it may be called from any state change.
void ProofMonitoringScreen::rebuild() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QFont base = font();
    // Bar texts and the tinted icon are set here rather than in the constructor, so that they
    // follow a change of language or palette.
    m_title->setTitle(tr("Proof monitoring"));
    m_refresh->setToolTip(tr("Refresh"));
    m_refresh->setAccessibleName(tr("Refresh"));
    m_refresh->setIcon(FontIcon::icon(u"refresh", scheme.onSurface));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("proofMonitoringContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Read on each rebuild, so switching developer mode off while the page is open removes the
    // details and the refresh button together.
    const bool active = m_container.read(effectiveDeveloperModeProvider)->state();
    m_refresh->setVisible(active);
    if (!active) {
        // Equal stretches above and below keep the hint in the middle of the content's height.
        column->addStretch(1);
        auto* hint = text(tr("Enable developer mode to view this screen."), kitFont(KitTextRole::bodyMedium, base),
                          scheme.onSurface, "proofMonitoringHint");
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        column->addStretch(1);
    } else {
        const QFont sectionFont = kitFont(KitTextRole::titleMedium, base);
        column->addWidget(text(tr("Wallet: ") + WalletService::instance().addressShort(),
                               kitFont(KitTextRole::bodyMedium, base), scheme.onSurface, "proofMonitoringWallet"));
        // Within this branch the name active means a copy of the chain profile and hides the bool
        // tested above.
        const ProofChainProfile active = *m_container.read(activeProofChainProvider);
        column->addWidget(text(tr("Active chain: ") + ProofChainLabels::label(active.id),
                               kitFont(KitTextRole::bodySmall, base), scheme.onSurface, "proofMonitoringChain"));

        column->addSpacing(12);
        column->addWidget(text(tr("Paymaster"), sectionFont, scheme.onSurface));
        // The order of the tests matters: during a refresh m_deposit still holds the earlier
        // amount, and the loading test comes first so that the bar is shown instead of it.
        if (m_loading) {
            auto* bar = new QProgressBar;
            bar->setObjectName(QStringLiteral("proofMonitoringLoading"));
            // A range of 0 to 0 turns the bar into a busy indicator, as the length of the query is
            // unknown.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(4);
            column->addWidget(bar);
        } else if (!m_deposit) {
            column->addWidget(text(tr("Paymaster balance unavailable (monitoring API not configured)."),
                                   kitFont(KitTextRole::bodySmall, base), scheme.onSurfaceVariant(),
                                   "proofMonitoringUnavailable"));
        } else {
            column->addWidget(denseRow(tr("EntryPoint deposit"), PaymasterDeposit::xdaiText(*m_deposit), scheme, base,
                                       "proofMonitoringDeposit"));
        }

        column->addSpacing(12);
        column->addWidget(text(tr("Gas cost samples"), sectionFont, scheme.onSurface));
        // Works on a local list, so reversing it leaves the log in its own order. Samples logged
        // as A, B, C are listed as C, B, A.
        QList<ProofCostSample> samples = ProofCostLog::instance().samples();
        std::reverse(samples.begin(), samples.end());
        if (samples.isEmpty()) {
            column->addWidget(text(tr("No gas samples recorded yet. Complete a proof to log costs."),
                                   kitFont(KitTextRole::bodySmall, base), scheme.onSurfaceVariant(),
                                   "proofMonitoringNoSamples"));
        }
        for (const ProofCostSample& s : samples) {
            column->addWidget(denseRow(QStringLiteral("Chain %1 — gas %2")
                                           .arg(s.chainId)
                                           .arg(QString::fromStdString(s.gasUsed.str())),
                                       sampleTime(s.at), scheme, base, "proofMonitoringSample"));
        }

        column->addSpacing(12);
        column->addWidget(text(tr("Configured chains"), sectionFont, scheme.onSurface));
        // Lists every known profile, including those without a registry, which show
        // "registry=false".
        for (const ProofChainProfile& p : allProofChainProfiles()) {
            column->addWidget(denseRow(ProofChainLabels::label(p.id),
                                       QStringLiteral("registry=") +
                                           (p.hasRegistry() ? QStringLiteral("true") : QStringLiteral("false")),
                                       scheme, base, "proofMonitoringConfiguredChain"));
        }
        column->addStretch(1);
    }
    // Deletion waits for the event loop, so the old content is taken out of the layout and hidden
    // at once; otherwise old and new would be visible together until then. On the first call there
    // is nothing to remove.
    if (m_content) {
        m_rows->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_rows->insertWidget(0, content, 1);
    m_content = content;
}

// Walks the labels below m_content in the order they were added, which is their order on the page.
// The title in the bar lies outside m_content and is not included.
QStringList ProofMonitoringScreen::visibleTexts() const {
    QStringList out;
    if (!m_content) return out;
    for (const QLabel* label : m_content->findChildren<QLabel*>()) {
        // isHidden asks about the label itself, while isVisible would also be false as long as the
        // screen or a parent has not been shown.
        if (!label->isHidden()) out << label->text();
    }
    return out;
}

// The colour is looked up at each paint, so the background needs no rebuild to follow the palette.
void ProofMonitoringScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

// Labels and icon carry translated texts and fixed colours, so both events need a full rebuild.
void ProofMonitoringScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) rebuild();
}

namespace proof_monitoring_screen_detail {
// Registered during static initialisation; a screen is created only when the route is opened, and
// it has no parent until the caller gives it one.
const ScreenRegistry::Registration kProofMonitoringRoute{
    "settingsProofMonitoring",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new ProofMonitoringScreen(container); }};
} // namespace proof_monitoring_screen_detail

} // namespace velkaris
