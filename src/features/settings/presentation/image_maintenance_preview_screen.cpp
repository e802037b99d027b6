// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "image_maintenance_preview_screen.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "features/capture/domain/entry_share_text.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// Takes a callback instead of declaring a signal, so this local class needs no Q_OBJECT. The
// callback must not be empty, since it is called without a check.
class PreviewRow : public QFrame {
public:
    explicit PreviewRow(std::function<void()> onClick) : m_onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Releases over the row's labels arrive here as well, because plain labels leave mouse events
    // to their parent. Other buttons do nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

// Prefers the subject that is also used for sharing an entry. If there is none, or it is empty,
// the id stands in, for example "Entry #42", so a row never has a blank label.
QString ImageMaintenancePreviewScreen::entryLabel(const ImageMaintenanceEntryPreview& row) {
    const std::optional<QString> subject = EntryShareText::subject(row.firstLine, row.title);
    if (subject && !subject->isEmpty()) return *subject;
    return tr("Entry #%1").arg(row.rootEntryId);
}

// Uses the long form when an entry has fewer images than attachment rows or stored files. For
// example, 2 images with 2 files and 5 rows give "2 images · 2 files · 5 DB rows", while 3 of each
// give just "3 image files". The count goes through %n so that translations can choose the plural
// form.
QString ImageMaintenancePreviewScreen::entrySubtitle(const ImageMaintenanceEntryPreview& row) {
    const int n = row.logicalImageCount;
    if (n < row.attachmentRowCount || n < row.storedFileCount) {
        return tr("%1 · %2 files · %3 DB rows")
            .arg(tr("%n images", nullptr, n))
            .arg(row.storedFileCount)
            .arg(row.attachmentRowCount);
    }
    return tr("%n image files", nullptr, n);
}

// Each arg() fills the lowest placeholder still left, so the calls must stay in the order of %1 to
// %3.
QString ImageMaintenancePreviewScreen::summaryText() const {
    return tr("%1 entries · %2 images · %3 attachment rows")
        .arg(m_totals.entryCount())
        .arg(m_totals.logicalImageCount())
        .arg(m_totals.attachmentRowCount());
}

// Compares the totals over all entries: 10 images in 12 rows show the warning, 12 in 12 do not.
// Stored files are not considered, so an entry can use the long subtitle because of its files
// while this stays false.
bool ImageMaintenancePreviewScreen::showsDuplicateWarning() const {
    return m_totals.logicalImageCount() < m_totals.attachmentRowCount();
}

// Shows the totals as handed in and does not scan anything itself. The row callbacks keep a
// reference to container, which therefore has to outlive the dialog.
ImageMaintenancePreviewScreen::ImageMaintenancePreviewScreen(ImageMaintenancePreviewTotals totals,
                                                             ProviderContainer& container, QWidget* parent)
    : QDialog(parent), m_totals(std::move(totals)) {
    setObjectName(QStringLiteral("imageMaintenancePreview"));
    setWindowTitle(tr("Image optimization preview"));
    setModal(true);
    setMinimumSize(480, 420);
    // Takes 80% of the parent's window, so 1200 x 800 gives 960 x 640. The minimum size still
    // applies: a 500 x 500 window would give 400 x 400, which is raised to 480 x 420.
    if (parent) resize(parent->window()->size() * 0.8);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(10);
    auto* title = new QLabel(windowTitle());
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    col->addWidget(title);
    auto* intro = new QLabel(tr("Scans all image attachments, scales them down when needed, and rewrites them as WebP. "
                                "Original photos and PNGs are replaced on disk; non-image files are untouched."));
    intro->setWordWrap(true);
    QPalette ip = intro->palette();
    ip.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    intro->setPalette(ip);
    col->addWidget(intro);
    m_summary = new QLabel(summaryText());
    m_summary->setObjectName(QStringLiteral("imagePreviewSummary"));
    QFont sf = m_summary->font();
    sf.setWeight(QFont::DemiBold);
    m_summary->setFont(sf);
    col->addWidget(m_summary);
    m_warning = new QLabel(tr("Duplicate attachment rows detected. Run “Clean duplicate attachments” in Maintenance "
                              "first to remove re-sync copies and free disk space."));
    m_warning->setObjectName(QStringLiteral("imagePreviewWarning"));
    m_warning->setWordWrap(true);
    QFont wf = m_warning->font();
    wf.setPointSizeF(wf.pointSizeF() * 0.9);
    m_warning->setFont(wf);
    QPalette wp = m_warning->palette();
    wp.setColor(QPalette::WindowText, scheme.error);
    m_warning->setPalette(wp);
    m_warning->setVisible(showsDuplicateWarning());
    col->addWidget(m_warning);
    col->addWidget(divider());

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Puts dividers only between rows: three entries get two, and an empty list gets none.
    bool first = true;
    for (const ImageMaintenanceEntryPreview& entry : m_totals.entries) {
        if (!first) rows->addWidget(divider());
        first = false;
        // Copied so that the callback holds a plain number and no reference to the loop's entry.
        const std::int64_t id = entry.rootEntryId;
        auto* row = new PreviewRow([&container, id] {
            // Opens the entry without accepting or rejecting the preview, so looking at one does
            // not decide about the job.
            container.read(appRouterProvider)->push(AppRoutes::entryView(id));
        });
        row->setObjectName(QStringLiteral("imagePreviewRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 8, 4, 8);
        line->setSpacing(12);
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("imagePreviewRowIcon"));
        icon->setPixmap(FontIcon::pixmap(u"image", 22, scheme.primary, devicePixelRatioF()));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* label = new QLabel(entryLabel(entry));
        // The label comes from the entry's own text. Without this, QLabel would guess the format
        // and could render something like <b> as markup instead of showing it.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // Limits a wrapped label to about two lines: at a line spacing of 17 that is 36 pixels.
        // Longer text is cut off, so one long entry cannot push the others away.
        label->setMaximumHeight(2 * label->fontMetrics().lineSpacing() + 2);
        texts->addWidget(label);
        auto* subtitle = new QLabel(entrySubtitle(entry));
        QPalette sp = subtitle->palette();
        sp.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
        subtitle->setPalette(sp);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        rows->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    rows->addStretch(1);
    auto* scroll = new QScrollArea;
    // Lets the list follow the width of the viewport; the labels then wrap there instead of making
    // it scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // Only the list gets the stretch, so it absorbs extra height while the header texts and
    // buttons keep theirs.
    col->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("imagePreviewCancel"));
    m_optimize = new QPushButton(tr("Optimize images"));
    m_optimize->setObjectName(QStringLiteral("imagePreviewOptimize"));
    m_optimize->setDefault(true);
    // Side by side, only the action that starts the job is filled.
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; }"
                                           "QPushButton:hover { background: %3; }")
                                .arg(scheme.primary.name(), scheme.outline.name(),
                                     withOpacity(scheme.primary, 0.08).name(QColor::HexArgb)));
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_optimize, 1);
    col->addLayout(buttons);
    // The buttons merely set the dialog's result. Starting the optimization after Accepted is up
    // to the caller.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_optimize, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace velkaris
