// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "sync_cancel_dialog.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace sync_cancel_dialog_detail {

// Asks whether to stop a running sync and, when the given activity holds a ready plan with
// entries, puts a fold button and a scrollable list under the question. The constructor fills the
// list once; afterwards only its visibility changes. A click on the button goes through
// setUnfolded, which stores the flag and calls refreshFold to bring list and icon into line with
// it. m_fold and m_planned are set together or stay null together, and the later methods test for
// that. plannedLines reads the texts back from the labels by their object names.
constexpr int kPlannedMaxHeight = 280;

QWidget* plannedLine(const QString& icon, const QString& text, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("plannedLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(6);
    auto* mark = new QLabel(line);
    // Colour and pixel ratio are read from the parent, which therefore must not be null.
    mark->setPixmap(FontIcon::pixmap(icon, 14, KitColorScheme::of(parent).primary, parent->devicePixelRatioF()));
    // Top alignment keeps the icon beside the first line when a long text wraps.
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* label = new QLabel(text, line);
    label->setObjectName(QStringLiteral("plannedText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

} // namespace sync_cancel_dialog_detail

namespace scdd = sync_cancel_dialog_detail;

SyncCancelDialog::SyncCancelDialog(const BackgroundTaskActivity& activity, QWidget* parent)
    : ConfirmActionDialog(tr("Cancel sync?"),
                          tr("The current sync will stop. Changes not yet uploaded or downloaded may be incomplete."),
                          tr("Cancel"), tr("Stop sync"), true, parent) {
    setObjectName(QStringLiteral("syncCancelDialog"));
    // Leaves m_fold and m_planned null, which refreshFold and plannedLines take as "no fold".
    if (!offersPlannedEntries(activity)) return;
    body()->addSpacing(12);
    m_fold = new QToolButton(this);
    m_fold->setObjectName(QStringLiteral("plannedFold"));
    m_fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The reversed direction puts the arrow icon to the right of the text.
    m_fold->setLayoutDirection(Qt::RightToLeft);
    m_fold->setAutoRaise(true);
    m_fold->setCursor(Qt::PointingHandCursor);
    m_fold->setText(tr("Show planned entries"));
    connect(m_fold, &QToolButton::clicked, this, [this] { setUnfolded(!m_unfolded); });
    body()->addWidget(m_fold, 0, Qt::AlignLeft);

    // Has no parent at first; setWidget below hands it to the scroll area, which then owns it with
    // its labels.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto section = [&](const std::vector<SyncPlanEntryPreview>& previews, const QString& heading, const char* icon) {
        // An empty side gets no heading: 0 downloads and 3 uploads show just "Upload (3)".
        if (previews.empty()) return;
        auto* title = new QLabel(heading, content);
        title->setObjectName(QStringLiteral("plannedHeading"));
        QFont f = title->font();
        f.setWeight(QFont::DemiBold);
        title->setFont(f);
        column->addSpacing(6);
        column->addWidget(title);
        for (const SyncPlanEntryPreview& p : previews)
            column->addWidget(scdd::plannedLine(QString::fromLatin1(icon), lineFor(p), content));
    };
    section(activity.syncPlanPullEntries,
            tr("Download (%1)").arg(activity.syncPlanPullEntries.size()), "download");
    section(activity.syncPlanPushEntries, tr("Upload (%1)").arg(activity.syncPlanPushEntries.size()), "upload");
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("plannedEntries"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setMaximumHeight(scdd::kPlannedMaxHeight);
    // Must run after the sections are filled, since it reads their size hint. Content 90 high
    // gives a minimum of 90; content 500 high gives 280, equal to the maximum, and scrolls.
    scroll->setMinimumHeight(std::min(scdd::kPlannedMaxHeight, content->sizeHint().height()));
    m_planned = scroll;
    body()->addWidget(scroll);
    // m_unfolded is still false here, so this hides the list and sets the first icon.
    refreshFold();
}

bool SyncCancelDialog::offersPlannedEntries(const BackgroundTaskActivity& a) {
    return a.syncPlanReady && (!a.syncPlanPullEntries.empty() || !a.syncPlanPushEntries.empty());
}

QString SyncCancelDialog::lineFor(const SyncPlanEntryPreview& preview) {
    if (preview.hasLocalLabel) return preview.label;
    return tr("Remote entry (title unknown) · ") + preview.label;
}

void SyncCancelDialog::setUnfolded(bool unfolded) {
    m_unfolded = unfolded;
    refreshFold();
    // Comes after refreshFold because the dialog's size hint depends on whether the list is
    // visible.
    adjustSize();
}

void SyncCancelDialog::refreshFold() {
    if (!m_fold) return;
    m_planned->setVisible(m_unfolded);
    m_fold->setIcon(FontIcon::icon(m_unfolded ? u"expand_less" : u"expand_more", KitColorScheme::of(this).primary));
}

QStringList SyncCancelDialog::plannedLines() const {
    QStringList out;
    if (!m_planned || !m_unfolded) return out;
    // The search also finds the icon labels; they have no object name, so the test drops them.
    for (QLabel* l : m_planned->findChildren<QLabel*>()) {
        if (l->objectName() == QLatin1String("plannedHeading") || l->objectName() == QLatin1String("plannedText"))
            out << l->text();
    }
    return out;
}

} // namespace velkaris
