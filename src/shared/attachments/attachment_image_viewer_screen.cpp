/*
 * Builds the viewer page, feeds it with decoded pictures and shows it in a dialog. A resize works
 * out the width worth decoding and, if that is wider than before, starts a worker; its result
 * comes back to the interface thread through a future watcher and goes to the zoom view. The
 * requested width, the busy flag and the queued width are touched on the interface thread only, so
 * they need no lock. The coroutine at the end owns no widget: the dialog deletes itself on
 * closing, and a completion signal resumes the waiting caller.
 */
#include "shared/attachments/attachment_image_viewer_screen.h"

#include "core/tasks/completion_signal.h"
#include "shared/attachments/attachment_image_decode.h"
#include "shared/attachments/attachment_zoom_view.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velkaris {

namespace {

constexpr int kBarHeight = 48;

// A white share sign (a box with an arrow leaving it) for the dark top bar.
QIcon shareIcon() {
    // Drawn at 48 pixels but shown at 22, so the icon is scaled down rather than up, even at a
    // device pixel ratio of 2.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{{16, 20}, {10, 20}, {10, 42}, {38, 42}, {38, 20}, {32, 20}});
    p.drawLine(QPointF(24, 6), QPointF(24, 30));
    p.drawPolyline(QPolygonF{{16, 14}, {24, 6}, {32, 14}});
    return QIcon(pm);
}

QIcon closeIcon() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(36, 36));
    p.drawLine(QPointF(36, 12), QPointF(12, 36));
    return QIcon(pm);
}

// A label that cuts its text with an ellipsis to fit its width. The full text is kept apart
// because the label's own text is overwritten with the cut version; each resize cuts afresh from
// the full text, so a title that was shortened grows back when the window widens.
class ElidedTitle : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        m_full = text;
        refresh();
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    void refresh() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

} // namespace

AttachmentImageViewerScreen::AttachmentImageViewerScreen(QString imageFile, QString fileName,
                                                         std::function<void()> onShare, QWidget* parent)
    : QWidget(parent), m_imageFile(std::move(imageFile)), m_fileName(std::move(fileName)),
      m_onShare(std::move(onShare)) {
    // A child widget does not fill itself with its palette's Window colour unless this is set; the
    // black page depends on it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    setPalette(pal);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(kBarHeight);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    barLayout->setSpacing(8);

    m_close = new QToolButton(bar);
    m_close->setObjectName(QStringLiteral("attachmentViewerClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(closeIcon());
    m_close->setIconSize(QSize(22, 22));
    connect(m_close, &QToolButton::clicked, this, &AttachmentImageViewerScreen::closeRequested);
    barLayout->addWidget(m_close);

    auto* title = new ElidedTitle(bar);
    title->setObjectName(QStringLiteral("attachmentViewerTitle"));
    // White on the black bar: the application's label colour is made for
    // the theme's surface and would be dark grey on black here.
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->setFullText(m_fileName);
    // Ignored makes the layout disregard the label's size hint, so a long file name cannot force
    // the window wider; the stretch factor below gives the title the space the buttons leave.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title->setFont(titleFont);
    m_title = title;
    barLayout->addWidget(m_title, 1);

    // Without a callback no share button is created and m_share stays null, so shareButton() may
    // return null and retranslate() has to check it.
    if (m_onShare) {
        m_share = new QToolButton(bar);
        m_share->setObjectName(QStringLiteral("attachmentViewerShare"));
        m_share->setAutoRaise(true);
        m_share->setIcon(shareIcon());
        m_share->setIconSize(QSize(22, 22));
        connect(m_share, &QToolButton::clicked, this, [this] { m_onShare(); });
        barLayout->addWidget(m_share);
    }

    m_zoom = new AttachmentZoomView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_zoom, 1);
    // Runs after the buttons exist, because retranslate() uses m_close without a null check.
    retranslate();
}

// The cast holds because the constructor sets m_title to an ElidedTitle and nothing else assigns
// it. Reading text() instead would return the cut title.
QString AttachmentImageViewerScreen::titleText() const { return static_cast<ElidedTitle*>(m_title)->fullText(); }

void AttachmentImageViewerScreen::retranslate() {
    m_close->setToolTip(QCoreApplication::translate("AttachmentImageViewerScreen", "Close"));
    if (m_share) m_share->setToolTip(QCoreApplication::translate("AttachmentImageViewerScreen", "Share"));
}

void AttachmentImageViewerScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void AttachmentImageViewerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    loadForWidth();
}

// Decides whether the current size needs a new decode. At ratio 1, a 400 wide view asks for 800
// pixels and a 500 wide one for 1000; from 600 on the request stays at the cap of 1200, so further
// growth decodes nothing. The lower clamp of 256 lets the first call through, as m_decodedWidth
// starts at 0.
void AttachmentImageViewerScreen::loadForWidth() {
    const int wanted = AttachmentImageDecode::viewerCacheWidth(devicePixelRatioF(), m_zoom->width());
    // A sharper copy is only worth decoding when the page grew.
    if (wanted <= m_decodedWidth) return;
    // Recorded when the decode is requested, not when it ends, so further resizes to the same
    // width during a decode do not ask again.
    m_decodedWidth = wanted;
    if (m_decoding) {
        // One slot is enough, since a later request is wider: with 800 running, 900 and then 1000
        // arriving leave only 1000 to run next.
        m_queuedWidth = wanted;
        return;
    }
    startDecode(wanted);
}

void AttachmentImageViewerScreen::startDecode(int width) {
    // A large picture kept as it came takes long to decode: the window keeps
    // answering while a worker does it, at the size the page shows.
    m_decoding = true;
    struct Decoded {
        QImage image;
        QString error;
    };
    // The watcher is a child of the page and goes away with it, taking the connection below along.
    // The worker captures the path and width by value and not the page, so it can still finish
    // after the page is gone.
    auto* watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher] {
        const Decoded decoded = watcher->result();
        watcher->deleteLater();
        // Cleared before the queue is looked at; startDecode() sets it again if another width is
        // waiting.
        m_decoding = false;
        if (decoded.image.isNull()) {
            m_zoom->setError(decoded.error);
        } else {
            m_zoom->setImage(decoded.image);
        }
        if (m_queuedWidth > 0) {
            // Taking the width out of the slot before restarting keeps the next finish from
            // decoding it again. decodeSettled is held back until no request is queued, so it
            // follows the last picture of a series of resizes.
            const int next = std::exchange(m_queuedWidth, 0);
            startDecode(next);
            return;
        }
        Q_EMIT decodeSettled();
    });
    // The future is set after the finished handler is connected, so even a decode that ends at
    // once is noticed.
    watcher->setFuture(QtConcurrent::run([path = m_imageFile, width] {
        Decoded out;
        out.image = AttachmentImageDecode::decodeAtWidth(path, width, &out.error);
        return out;
    }));
}

QCoro::Task<> showAttachmentImageViewer(QWidget* context, QString imageFile, QString fileName,
                                        std::function<void()> onShare) {
    if (context == nullptr) co_return;
    // `context` and `window` are used only before the co_await, so either may be destroyed while
    // the viewer is open.
    QWidget* window = context->window();
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(fileName);
    auto* screen = new AttachmentImageViewerScreen(std::move(imageFile), fileName, std::move(onShare), dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    QObject::connect(screen, &AttachmentImageViewerScreen::closeRequested, dialog, &QDialog::accept);

    CompletionSignal closed;
    // Two ways to end the wait: finished covers the close button and Escape, destroyed covers a
    // window that deletes its child dialog without closing it. An ordinary close reaches both, so
    // complete() is called twice. The lambdas capture copies of `closed`, and the wait relies on
    // those copies sharing one state.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed] { closed.complete(); });
    QObject::connect(dialog, &QObject::destroyed, qApp, [closed] { closed.complete(); });
    dialog->resize(window->size());
    dialog->move(window->pos());
    // open() shows the dialog window-modal and returns at once, so the coroutine suspends below
    // instead of running a nested event loop as exec() would.
    dialog->open();
    co_await closed;
}

} // namespace velkaris
