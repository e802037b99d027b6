// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "background_task_status_label.h"

#include "core/di/provider_watch.h"
#include "features/home/presentation/sync_cancel_dialog.h"
#include "features/sync/data/sync_auto_runner.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/kit_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace velkaris {

namespace background_task_status_label_detail {

// Sized in pixels and spaced by an absolute amount, so neither follows the point size of `base`.
// The button's size hint, its painting and the plain label all take their font from here. If one
// of them used another font, the measured width and the drawn text would no longer agree.
QFont statusFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(int(BackgroundTaskStatusLabel::kTextSize));
    f.setLetterSpacing(QFont::AbsoluteSpacing, BackgroundTaskStatusLabel::kLetterSpacing);
    return f;
}

QColor textColorOf(const QWidget* w) { return withOpacity(KitColorScheme::of(w).onSurfaceVariant(), 0.72); }

// The tappable text: exactly the text with its spacing, slightly rounded,
// underlined in the muted colour.
class StatusButton : public QAbstractButton {
public:
    StatusButton(QMargins padding, QWidget* parent) : QAbstractButton(parent), m_padding(padding) {
        setObjectName(QStringLiteral("backgroundTaskStatusButton"));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; the fill in paintEvent()
        // depends on underMouse().
        setAttribute(Qt::WA_Hover);
        // The layout gives the button just its sizeHint(), so spare width goes to the stretch
        // before it and not to the clickable area.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Text width plus padding plus 1 spare pixel: a text 60 wide with 2 on both sides gives 65.
    QSize sizeHint() const override {
        const QFontMetrics fm(statusFont(font()));
        return {fm.horizontalAdvance(text()) + m_padding.left() + m_padding.right() + 1,
                fm.height() + m_padding.top() + m_padding.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pressed button gets the stronger fill, 0.10, even while the pointer is over it; hover
        // alone gives 0.05.
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(KitColorScheme::of(this).onSurface, isDown() ? 0.10 : 0.05));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        const QFont f = statusFont(font());
        const QFontMetrics fm(f);
        p.setFont(f);
        p.setPen(textColorOf(this));
        const QRect textRect = rect().marginsRemoved(m_padding);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        // The text is centred vertically, so its line starts at half the height left over, and the
        // ascent leads from there to the baseline. With a top of 4, a height of 10 that the font
        // fills and an ascent of 8, the baseline is 12 and the underline runs at 13.5.
        const int baseline = textRect.top() + (textRect.height() - fm.height()) / 2 + fm.ascent();
        p.setPen(QPen(withOpacity(KitColorScheme::of(this).onSurfaceVariant(), 0.45), 1));
        p.drawLine(QPointF(textRect.left(), baseline + 1.5), QPointF(textRect.left() + fm.horizontalAdvance(text()),
                                                                     baseline + 1.5));
    }

private:
    QMargins m_padding;
};

// The arguments are taken by value because they must outlive the caller while the dialog is open;
// the shared pointer keeps the runner alive until the answer comes. `label` is used only before
// the co_await, so the row may go away in the meantime.
QCoro::Task<> runCancelFlow(QPointer<BackgroundTaskStatusLabel> label, BackgroundTaskActivity snapshot,
                            std::shared_ptr<SyncAutoRunner> runner) {
    auto* dialog = new SyncCancelDialog(snapshot, label->window());
    // The dialog deletes itself on closing, so after the co_await only the answer is used and not
    // `dialog`.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QCoro::Task<int> asking = awaitDialogResult(dialog);
    const int answer = co_await asking;
    // Any answer but Accepted leaves the sync running, and so does a null runner.
    if (answer == QDialog::Accepted && runner) runner->cancelActiveAutoSync();
}

} // namespace background_task_status_label_detail

namespace btsl = background_task_status_label_detail;

BackgroundTaskStatusLabel::BackgroundTaskStatusLabel(ProviderContainer& container, bool dense,
                                                     Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_container(container), m_dense(dense), m_alignment(alignment) {
    setObjectName(QStringLiteral("backgroundTaskStatusLabel"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // Label and button get the same padding, so the line keeps its inset when refresh() swaps one
    // for the other.
    const QMargins padding = dense ? QMargins(2, 4, 2, 4) : QMargins(6, 10, 6, 10);
    m_plain = new QLabel(this);
    m_plain->setObjectName(QStringLiteral("backgroundTaskStatusText"));
    m_plain->setContentsMargins(padding);
    m_plain->setAlignment(alignment | Qt::AlignVCenter);
    m_button = new btsl::StatusButton(padding, this);
    m_button->setAccessibleName(tr("Cancel sync?"));
    connect(m_button, &QAbstractButton::clicked, this, [this] { openCancelFlow(); });
    // The stretch is item 0 of the row and pushes the text to the right; refresh() addresses it by
    // that index.
    m_row->addStretch(1);
    m_row->addWidget(m_plain);
    m_row->addWidget(m_button);
    // Both children must exist by now, since refresh() writes to them. The direct call after this
    // fills the line from the current state.
    watchProvider(container, backgroundTaskActivityProvider, this, [this] { refresh(); });
    refresh();
}

// `listingRemote` matters in the pulling phase only. The switch has no default, so a compiler can
// warn about a phase without a word; a value outside the list gives an empty string.
QString BackgroundTaskStatusLabel::syncPhaseWord(CloudSyncPhase phase, bool listingRemote) {
    switch (phase) {
    case CloudSyncPhase::planning: return tr("plan");
    case CloudSyncPhase::collecting: return tr("pack");
    case CloudSyncPhase::encrypting: return tr("encrypt");
    case CloudSyncPhase::pushing: return tr("push");
    case CloudSyncPhase::pulling: return listingRemote ? tr("Listing remote files…") : tr("pull");
    case CloudSyncPhase::finalizing: return tr("index");
    }
    return QString();
}

QString BackgroundTaskStatusLabel::backupPhaseWord(BackupPhase phase) {
    switch (phase) {
    case BackupPhase::collecting: return tr("pack");
    case BackupPhase::encrypting: return tr("encrypt");
    case BackupPhase::writing: return tr("save");
    case BackupPhase::finalizing: return tr("finish");
    }
    return QString();
}

// The two jobs together come first, then sync, then backup; with neither the line is empty, which
// refresh() takes as having no content. A ready plan with 3 down and 5 up at 40% reads "Auto-sync
// 40% · ↓3 ↑5". The numbers become strings first because the arg() call with several arguments
// takes strings and fills all places in one pass.
QString BackgroundTaskStatusLabel::textFor(const BackgroundTaskActivity& a) {
    const QString p = QString::number(a.syncProgressPercent);
    const QString b = QString::number(a.backupProgressPercent);
    const QString d = QString::number(a.syncPlanPull);
    const QString u = QString::number(a.syncPlanPush);
    const QString s = syncPhaseWord(a.syncPhase, a.syncPullListingRemote);
    const QString k = backupPhaseWord(a.backupPhase);
    if (a.autoSyncRunning && a.autoBackupRunning) {
        // The plan's readiness is tested before its other fields, so until then the phase word
        // stands where the counts would be.
        if (!a.syncPlanReady) return tr("Sync %1% · %2 · Backup %3% · %4").arg(p, s, b, k);
        if (a.syncPlanIndexOnly) return tr("Sync %1% · index · Backup %2% · %3").arg(p, b, k);
        return tr("Sync %1% · ↓%2 ↑%3 · Backup %4% · %5").arg(p, d, u, b, k);
    }
    if (a.autoSyncRunning) {
        if (!a.syncPlanReady) return tr("Auto-sync %1% · %2").arg(p, s);
        if (a.syncPlanIndexOnly) return tr("Auto-sync %1% · index only").arg(p);
        return tr("Auto-sync %1% · ↓%2 ↑%3").arg(p, d, u);
    }
    if (a.autoBackupRunning) return tr("Auto-backup %1% · %2").arg(b, k);
    return QString();
}

// refresh() gives both children the same text, so the answer is the same line whichever of them is
// asked.
QString BackgroundTaskStatusLabel::text() const { return m_button->isVisible() ? m_button->text() : m_plain->text(); }

// isVisibleTo() ignores whether this widget and its window are on screen, so the button is also
// found while the line itself is hidden.
QAbstractButton* BackgroundTaskStatusLabel::button() const { return m_button->isVisibleTo(this) ? m_button : nullptr; }

void BackgroundTaskStatusLabel::refresh() {
    const BackgroundTaskActivity& a = m_container.read(backgroundTaskActivityProvider)->state();
    const QString line = textFor(a);
    // Remembered so that contentChanged() is sent only when the line appears or goes, not on each
    // new percentage.
    const bool had = m_hasContent;
    m_hasContent = !line.isEmpty();
    setVisible(m_hasContent && m_placed);
    const bool tappable = a.autoSyncRunning;
    m_plain->setVisible(!tappable);
    m_button->setVisible(tappable);
    m_plain->setFont(btsl::statusFont(font()));
    QPalette pal = m_plain->palette();
    pal.setColor(QPalette::WindowText, btsl::textColorOf(this));
    m_plain->setPalette(pal);
    m_plain->setText(line);
    m_button->setText(line);
    m_button->setToolTip(tr("Cancel sync?"));
    // The floating form spans the width with its text at the right; the
    // dense form sits at the right.
    m_row->setStretch(0, 1);
    m_button->updateGeometry();
    updateGeometry();
    if (had != m_hasContent) Q_EMIT contentChanged();
}

// Placement and content are kept apart: a line that is not placed still follows the jobs and shows
// its current text once it is placed again.
void BackgroundTaskStatusLabel::setPlaced(bool placed) {
    m_placed = placed;
    setVisible(m_hasContent && m_placed);
}

void BackgroundTaskStatusLabel::openCancelFlow() {
    std::shared_ptr<SyncAutoRunner> runner;
    // If the read throws, the runner stays null; the dialog still opens, and its answer then
    // cancels nothing.
    try {
        runner = m_container.read(syncAutoRunnerProvider);
    } catch (...) {
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited. The state is passed as a copy, so the dialog keeps the figures of the
    // moment of the tap.
    btsl::runCancelFlow(QPointer<BackgroundTaskStatusLabel>(this), m_container.read(backgroundTaskActivityProvider)->state(),
                        runner);
}

// Texts and colours are stored in the children, so a new language or palette has to be written
// into them again. refresh() sets the palette of the child label only, which does not lead back
// here.
void BackgroundTaskStatusLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) refresh();
}

} // namespace velkaris
