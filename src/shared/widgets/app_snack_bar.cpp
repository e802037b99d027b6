/*
 * Shows one notice at a time as a child widget of the navigator or window, and tracks it with a
 * single shared timer. Both show functions remove the old banner, then present makes the new one
 * and starts the timer. When the time is up, the banner vanishes at once through hideCurrent; a
 * press or the close button slides it out first and ends in closeEntry. The shared state is not
 * locked, so all of this belongs on the GUI thread.
 */
#include "shared/widgets/app_snack_bar.h"

#include "shared/widgets/back_action.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QToolButton>

namespace velkaris {

NavigatorKey AppSnackBar::navigatorKey;
std::chrono::milliseconds AppSnackBar::hideDelay = AppSnackBar::kDefaultHideDelay;

namespace {

// The banner is a child of its host and may be destroyed along with it; the QPointer then turns
// null by itself.
struct Current {
    QPointer<TopNoticeBanner> banner;
    QTimer* timer = nullptr;
};

Current& current() {
    static Current c;
    return c;
}

// The timer is made on first use, as it needs the application object for its parent. The functions
// that only stop it check the pointer and do not create one.
QTimer& hideTimer() {
    Current& c = current();
    if (!c.timer) {
        // Owned by the application object, so it goes before Qt shuts down.
        c.timer = new QTimer(QCoreApplication::instance());
        c.timer->setSingleShot(true);
        c.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(c.timer, &QTimer::timeout, c.timer, [] { AppSnackBar::hideCurrent(); });
    }
    return *c.timer;
}

} // namespace

void AppSnackBar::show(QWidget* context, const QString& message, const std::optional<QString>& actionLabel,
                       std::function<void()> onAction) {
    QWidget* host = navigatorKey.currentWidget();
    if (!host && context) host = context->window();
    // The old notice goes even when there is no host for the new one.
    hideCurrent();
    if (!host) return;
    present(host, message, actionLabel, std::move(onAction));
}

void AppSnackBar::showGlobal(const QString& message, const std::optional<QString>& actionLabel,
                             std::function<void()> onAction) {
    // Returns before hideCurrent, so without a navigator the notice being shown stays, unlike in
    // show.
    if (!navigatorKey.isMounted()) return;
    hideCurrent();
    present(navigatorKey.currentWidget(), message, actionLabel, std::move(onAction));
}

TopNoticeBanner* AppSnackBar::currentBanner() { return current().banner; }

void AppSnackBar::present(QWidget* host, const QString& message, const std::optional<QString>& actionLabel,
                          std::function<void()> onAction) {
    // The action runs first, then the banner goes at once.
    auto self = std::make_shared<QPointer<TopNoticeBanner>>();
    // The action has to be handed to the constructor before the banner exists, so it reaches the
    // banner through the shared pointer filled in right after. Without a callback it stays empty,
    // and the banner then makes no action button.
    std::function<void()> action;
    if (onAction) {
        action = [onAction, self] {
            onAction();
            if (*self) closeEntry(*self);
        };
    }
    auto* banner = new TopNoticeBanner(host, message, actionLabel, std::move(action));
    *self = banner;
    current().banner = banner;
    banner->show();
    banner->raise();
    hideTimer().start(hideDelay);
}

// The current entry is cleared before the banner is hidden. The banner is deleted later, not here,
// because this can run inside a click on one of its own buttons, for instance when an action shows
// another notice.
void AppSnackBar::hideCurrent() {
    if (current().timer) current().timer->stop();
    QPointer<TopNoticeBanner> banner = current().banner;
    current().banner = nullptr;
    if (banner) {
        banner->hide();
        banner->deleteLater();
    }
}

void AppSnackBar::closeEntry(TopNoticeBanner* banner) {
    if (!banner) return;
    // An action may have shown a new notice by now; then this banner is no longer the current one,
    // and the new one's timer must keep running.
    if (current().banner == banner) {
        if (current().timer) current().timer->stop();
        current().banner = nullptr;
    }
    banner->hide();
    banner->deleteLater();
}

TopNoticeBanner::TopNoticeBanner(QWidget* host, const QString& message, const std::optional<QString>& actionLabel,
                                 std::function<void()> onAction)
    : QFrame(host), m_text(new QLabel(message, this)), m_close(new QToolButton(this)),
      m_slide(new QPropertyAnimation(this, "pos", this)) {
    setObjectName(QStringLiteral("topNoticeBanner"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("topNoticeMessage"));
    QFont font = m_text->font();
    font.setWeight(QFont::Medium);
    m_text->setFont(font);
    row->addWidget(m_text, 1);
    if (actionLabel && onAction) {
        m_action = new QToolButton(this);
        m_action->setObjectName(QStringLiteral("topNoticeAction"));
        m_action->setText(*actionLabel);
        connect(m_action, &QToolButton::clicked, this, [action = std::move(onAction)] { action(); });
        row->addWidget(m_action);
    }
    m_close->setObjectName(QStringLiteral("topNoticeClose"));
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, [this] { dismiss(); });
    row->addWidget(m_close);
    // Called with no event to set the first tooltip; changeEvent passes only real events on to
    // QFrame.
    changeEvent(nullptr);

    // Comes after the row is filled, since the height is worked out from the layout.
    placeIn(host);
    m_slide->setDuration(int(kSlideDuration.count()));
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    const QRect rest = restingGeometry();
    // With no top bar and a height of 44, the banner rests at y = 12 and starts at 12 - 44 - 12 =
    // -44, just above the host's edge.
    m_slide->setStartValue(QPoint(rest.x(), rest.y() - rest.height() - kMargin));
    m_slide->setEndValue(rest.topLeft());
    m_slide->start();
}

QString TopNoticeBanner::message() const { return m_text->text(); }

void TopNoticeBanner::placeIn(QWidget* host) {
    host->installEventFilter(this);
    setGeometry(restingGeometry());
}

// The text wraps, so the height follows from the width: a host 400 wide gives 376, and the layout
// tells how tall the banner is at that width.
QRect TopNoticeBanner::restingGeometry() const {
    const QWidget* host = parentWidget();
    const int width = qMax(0, host->width() - 2 * kMargin);
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    return QRect(kMargin, topBarBottom(host) + kMargin, width, height);
}

int TopNoticeBanner::topBarBottom(const QWidget* host) {
    // The banner lies below the shown page's top bar, so that the back
    // action and the bar's other actions stay in reach while it is shown.
    // A back action far down the window is no top bar's. Screens with a
    // back control of their own (the capture screen asks before leaving)
    // mark it as the top bar's back, as the shared back action is marked.
    int bottom = 0;
    for (const QAbstractButton* back : host->findChildren<QAbstractButton*>()) {
        if (!back->isVisible() || !back->property(BackAction::kTopBarBackProperty).toBool()) continue;
        // Measured in the host's coordinates, however deep the button is nested. A bottom edge at
        // 48 puts the banner at y = 60; one at 300 is beyond kTopBarReach and does not count.
        const int backBottom = back->mapTo(host, QPoint(0, back->height())).y();
        if (backBottom <= kTopBarReach) bottom = qMax(bottom, backBottom);
    }
    return bottom;
}

bool TopNoticeBanner::eventFilter(QObject* watched, QEvent* event) {
    // During a slide the animation is writing the position, so a resize does not place the banner
    // then. The event is only watched here and still reaches the host.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_slide->state() != QAbstractAnimation::Running) {
        setGeometry(restingGeometry());
    }
    return QFrame::eventFilter(watched, event);
}

void TopNoticeBanner::changeEvent(QEvent* event) {
    if (!event || event->type() == QEvent::LanguageChange) m_close->setToolTip(tr("Close"));
    if (event) QFrame::changeEvent(event);
}

void TopNoticeBanner::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    dismiss();
}

void TopNoticeBanner::dismiss() {
    if (m_dismissing) return;
    m_dismissing = true;
    // Starting a stopped animation backwards begins at its end value, so a banner dismissed
    // halfway in slides out from its resting place.
    m_slide->stop();
    m_slide->setDirection(QAbstractAnimation::Backward);
    QPointer<TopNoticeBanner> self(this);
    // Connected only now, so that the end of the slide-in does not close the banner. The hide
    // timer keeps running meanwhile and may remove the banner before the slide is over.
    connect(m_slide, &QPropertyAnimation::finished, this, [self] {
        if (self) AppSnackBar::closeEntry(self);
    });
    m_slide->start();
}

} // namespace velkaris
