// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "dev_log_screen.h"

#include "core/debug/app_log_buffer.h"
#include "core/router/screen_registry.h"
#include "dev_logs_tab.h"
#include "lumivex_diagnostics_tab.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace dev_log_screen_impl {
// How long the copy confirmation stays.
constexpr int kNoticeMs = 4000;

// Builds only the bare button; icon, tooltip and accessible name follow from retranslate(), which
// also renews them.
QToolButton* actionButton(const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace dev_log_screen_impl
using namespace dev_log_screen_impl;

// Signals are connected after both tabs and pages exist. Adding the first tab already changes the
// current index, and the handler would otherwise use m_pages before it is set.
DevLogScreen::DevLogScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("devLogScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 0);
    bar->setSpacing(4);
    bar->addWidget(new BackAction(container, this));
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_title, 1);
    m_copy = actionButton("devLogCopy", this);
    m_clear = actionButton("devLogClear", this);
    bar->addWidget(m_copy);
    bar->addWidget(m_clear);
    column->addLayout(bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("devLogTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    // The tabs are added in the order of the pages below, because the tab index is passed straight
    // to the stack. kLogsTab and kLumivexTab must match that order too.
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    column->addWidget(m_tabs);

    m_pages = new QStackedWidget(this);
    // The tab reports a filter choice through the callback, so setFilter() here remains the one
    // place that stores it for copying and for the button state.
    m_logsTab = new DevLogsTab(m_filter, [this](DevLogFilter f) { setFilter(f); }, m_pages);
    m_lumivexTab = new LumivexDiagnosticsTab(container, m_pages);
    m_pages->addWidget(m_logsTab);
    m_pages->addWidget(m_lumivexTab);
    column->addWidget(m_pages, 1);

    // Kept out of the layout so that it floats over the pages; placeNotice() positions it by hand.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("devLogCopiedNotice"));
    m_notice->setContentsMargins(16, 10, 16, 10);
    m_notice->hide();
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        updateActions();
    });
    connect(m_copy, &QToolButton::clicked, this, [this] { copyAll(); });
    connect(m_clear, &QToolButton::clicked, this, [this] { clearLogs(); });
    // Both buffers are watched, since the combined filters can draw on either one.
    connect(&AppLogBuffer::instance(), &AppLogBuffer::changed, this, [this] { updateActionsSoon(); });
    connect(&AppLogBuffer::lumivex(), &AppLogBuffer::changed, this, [this] { updateActionsSoon(); });
    // Comes last because it fills in texts, icons and colours on the widgets created above.
    retranslate();
    updateActions();
}

void DevLogScreen::setFilter(DevLogFilter filter) {
    m_filter = filter;
    m_logsTab->setFilter(filter);
    updateActions();
}

// Answers from the buffer sizes where that is enough. With the app filter, an empty app buffer
// counts as empty even if the Lumivex buffer has lines. Only the warnings filter has to build the
// combined list, as sizes say nothing about levels.
bool DevLogScreen::visibleListEmpty() const {
    const bool app = AppLogBuffer::instance().size() == 0;
    const bool lumivex = AppLogBuffer::lumivex().size() == 0;
    if (m_tabs->currentIndex() == kLumivexTab) return lumivex;
    switch (m_filter) {
    case DevLogFilter::app: return app;
    case DevLogFilter::lumivex: return lumivex;
    case DevLogFilter::all: return app && lumivex;
    case DevLogFilter::warnings: break;
    }
    return combineDevLogs(DevLogFilter::warnings).empty();
}

// A burst of log lines, say 100 within one turn of the event loop, leads to one update instead of
// 100.
void DevLogScreen::updateActionsSoon() {
    if (m_actionsPending) return;
    m_actionsPending = true;
    QTimer::singleShot(0, this, [this] { updateActions(); });
}

void DevLogScreen::updateActions() {
    // Cleared first, so a change reported from now on can queue the next update.
    m_actionsPending = false;
    const bool empty = visibleListEmpty();
    m_copy->setEnabled(!empty);
    m_clear->setEnabled(!empty);
}

// The Lumivex tab exports its whole buffer and ignores the filter; the Logs tab exports what the
// current filter selects.
QString DevLogScreen::copyText() const {
    if (m_tabs->currentIndex() == kLumivexTab) return AppLogBuffer::lumivex().exportText();
    return AppLogBuffer::exportEntries(combineDevLogs(m_filter));
}

void DevLogScreen::copyAll() {
    // Checked again because the button state is refreshed with a delay and may lag behind the
    // buffers.
    if (visibleListEmpty()) return;
    QGuiApplication::clipboard()->setText(copyText());
    m_notice->setText(tr("Copied to clipboard"));
    // The text has just changed, so the label is sized and placed before it appears.
    m_notice->adjustSize();
    placeNotice();
    m_notice->show();
    m_notice->raise();
    // Starting a running timer restarts it: a second copy after 3 seconds keeps the notice until
    // second 7.
    m_noticeTimer.start();
}

void DevLogScreen::clearLogs() {
    if (m_tabs->currentIndex() == kLumivexTab) {
        AppLogBuffer::lumivex().clear();
    } else {
        // The "Logs" tab empties both buffers, whatever the filter shows.
        AppLogBuffer::instance().clear();
        AppLogBuffer::lumivex().clear();
    }
    // Greys out the buttons at once instead of waiting for the queued update.
    updateActions();
}

void DevLogScreen::placeNotice() {
    const QSize size = m_notice->sizeHint();
    // Centred, 24 px above the lower edge: a 200 x 36 notice in an 800 x 600 screen lands at (300,
    // 540).
    m_notice->setGeometry((width() - size.width()) / 2, height() - size.height() - 24, size.width(), size.height());
}

// Handles colours as well as texts. The icons and style sheets have their colours baked in, so a
// palette change has to rebuild them just as a language change renews the labels.
void DevLogScreen::retranslate() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_title->setTitle(tr("Logs & Lumivex"));
    m_tabs->setTabText(kLogsTab, tr("Logs"));
    m_tabs->setTabText(kLumivexTab, tr("Lumivex"));
    m_copy->setToolTip(tr("Copy all"));
    m_copy->setAccessibleName(tr("Copy all"));
    m_clear->setToolTip(tr("Clear logs"));
    m_clear->setAccessibleName(tr("Clear logs"));
    m_copy->setIcon(FontIcon::icon(u"content_copy", scheme.onSurface));
    m_clear->setIcon(FontIcon::icon(u"delete_sweep", scheme.onSurface));
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid "
                                         "transparent; padding: 10px 16px; color: %1; }"
                                         "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
                              .arg(scheme.onSurfaceVariant().name(), scheme.primary.name()));
    // Surface and text colour are swapped against the page, which sets the notice apart from what
    // lies under it.
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; }")
                                .arg(scheme.onSurface.name(), scheme.surface.name()));
}

void DevLogScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

void DevLogScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Both events go through the same method, which can be repeated freely because it only
    // overwrites properties.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

void DevLogScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A hidden notice needs no move, as copyAll() places it anew before showing it.
    if (m_notice->isVisible()) placeNotice();
}

namespace dev_log_screen_detail {
// Ties the route name to a factory that builds the screen from the container. The screen is
// returned without a parent, so the caller of the factory has to take it over.
const ScreenRegistry::Registration kDevLogRoute{
    "devLog", [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new DevLogScreen(container); }};
} // namespace dev_log_screen_detail

} // namespace velkaris
