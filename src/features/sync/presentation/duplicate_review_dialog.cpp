// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "duplicate_review_dialog.h"

#include "core/debug/velkaris_log.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/kit_theme.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// Decides both whether a group starts ticked and whether its card starts open. A shared creation
// time is weak evidence, so such a group starts unticked and folded, and the user has to choose
// it.
bool preselected(DuplicateMatchKind kind) { return kind != DuplicateMatchKind::sameCreatedAt; }

// The label has no parent yet, so the colour is taken from the scheme of the widget passed as
// `palette`. The layout that the label is added to gives it a parent later.
QLabel* secondary(const QString& text, QWidget* palette) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, KitColorScheme::of(palette).onSurfaceVariant());
    label->setPalette(p);
    return label;
}

// A row that makes its entry the survivor when clicked anywhere.
class SurvivorRow : public QFrame {
public:
    SurvivorRow(std::function<void()> onClick) : m_onClick(std::move(onClick)) { setCursor(Qt::PointingHandCursor); }

protected:
    // Labels inside the row pass their mouse events up to it, so a click on the text lands here.
    // The radio button takes its own clicks and has its own connection.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && isEnabled()) m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

// A missing title and one of nothing but spaces both give the placeholder.
QString DuplicateReviewDialog::titleOf(const DuplicateEntryPreview& entry) {
    const QString title = entry.title.value_or(QString()).trimmed();
    return title.isEmpty() ? tr("(No title)") : title;
}

// A uuid longer than 8 characters is cut to its first 8 and an ellipsis; one of 8 or fewer stays
// whole, and a missing one drops its part. Id 42 with uuid "3f2a9c10-77aa" reads "id 42 ·
// 3f2a9c10… · ", then the local date and a time such as 14:05.
QString DuplicateReviewDialog::identityLine(const DuplicateEntryPreview& entry) {
    QString line = QStringLiteral("id %1").arg(entry.id);
    if (entry.uuid) {
        const QString& uuid = *entry.uuid;
        line += QStringLiteral(" · ") + (uuid.size() > 8 ? uuid.left(8) + QStringLiteral("…") : uuid);
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(entry.updatedAt.millis()).toLocalTime();
    const QLocale locale;
    line += QStringLiteral(" · ") + EntryDateLabels::formatDate(locale, local.date(), EntryDateLabels::kAbbreviatedDate) +
            QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm"));
    return line;
}

// Builds one card per group. The choices live in m_selected and m_survivor, which runMerge reads;
// the check boxes and radio buttons mirror them and are kept in maps so that other methods can
// reach them. These maps are keyed by group id, so two groups with the same id would share one
// state. The handlers capture ids by value because they run long after the loop has ended.
DuplicateReviewDialog::DuplicateReviewDialog(std::vector<DuplicateCandidateGroup> groups, MergeCallback merge,
                                             QWidget* parent)
    : QDialog(parent), m_groups(std::move(groups)), m_merge(std::move(merge)) {
    setObjectName(QStringLiteral("duplicateReviewDialog"));
    setWindowTitle(tr("Possible duplicates"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* title = new QLabel(windowTitle());
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    outer->addWidget(title);
    auto* intro = secondary(tr("Review each group before merging. Choose which entry to keep (newest is pre-selected). "
                               "Groups with the same UUID or fingerprint are pre-selected; same creation time may be "
                               "unrelated notes."),
                            this);
    QFont small = intro->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    intro->setFont(small);
    outer->addWidget(intro);

    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const DuplicateCandidateGroup& group : m_groups) {
        const QString id = group.id;
        m_selected.insert(id, preselected(group.kind));
        m_survivor.insert(id, group.suggestedSurvivorId());

        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("duplicateGroupCard"));
        card->setFrameShape(QFrame::StyledPanel);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(12, 8, 12, 8);
        auto* head = new QHBoxLayout;
        auto* expand = new QToolButton;
        expand->setAutoRaise(true);
        expand->setCheckable(true);
        expand->setChecked(preselected(group.kind));
        expand->setArrowType(expand->isChecked() ? Qt::DownArrow : Qt::RightArrow);
        head->addWidget(expand, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        QString heading;
        switch (group.kind) {
        case DuplicateMatchKind::sameUuid: heading = tr("Same UUID"); break;
        case DuplicateMatchKind::sameFingerprint: heading = tr("Same content fingerprint"); break;
        case DuplicateMatchKind::sameCreatedAt: heading = tr("Same creation time (check carefully)"); break;
        }
        auto* headLabel = new QLabel(heading);
        QFont hf = headLabel->font();
        hf.setWeight(QFont::DemiBold);
        headLabel->setFont(hf);
        texts->addWidget(headLabel);
        texts->addWidget(secondary(tr("%1 entries").arg(group.entries.size()), this));
        head->addLayout(texts, 1);
        auto* toggle = new QCheckBox;
        toggle->setObjectName(QStringLiteral("duplicateGroupSwitch"));
        // Set before the connection is made, so the starting value does not run the handler;
        // m_selected already holds it.
        toggle->setChecked(m_selected.value(id));
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { m_selected[id] = on; });
        m_switches.insert(id, toggle);
        head->addWidget(toggle, 0, Qt::AlignTop);
        col->addLayout(head);

        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 4, 0, 0);
        rows->setSpacing(6);
        if (group.kind == DuplicateMatchKind::sameCreatedAt) {
            auto* warning = new QLabel(tr("These entries were created in the same second but may be different notes. "
                                          "Only merge if they are truly duplicates."));
            warning->setWordWrap(true);
            QPalette wp = warning->palette();
            wp.setColor(QPalette::WindowText, KitColorScheme::of(this).error);
            warning->setPalette(wp);
            rows->addWidget(warning);
        }
        for (const DuplicateEntryPreview& entry : group.entries) {
            const std::int64_t entryId = entry.id;
            auto* row = new SurvivorRow([this, id, entryId] {
                if (!m_merging) chooseSurvivor(id, entryId);
            });
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            auto* radio = new QRadioButton;
            // Automatic exclusion works among buttons with the same parent, but here each button
            // sits in a row of its own. It is therefore off, and chooseSurvivor keeps a single
            // button of the group checked.
            radio->setAutoExclusive(false);
            radio->setChecked(entryId == m_survivor.value(id));
            // Uses clicked rather than toggled: chooseSurvivor calls setChecked on these buttons,
            // which would emit toggled and call it again.
            connect(radio, &QRadioButton::clicked, this, [this, id, entryId] {
                if (!m_merging) chooseSurvivor(id, entryId);
            });
            m_radios[id].insert(entryId, radio);
            line->addWidget(radio, 0, Qt::AlignTop);
            auto* detail = new QVBoxLayout;
            detail->setSpacing(2);
            auto* name = new QLabel(titleOf(entry));
            // Titles and previews are the user's text; plain format keeps markup in them from
            // being rendered.
            name->setTextFormat(Qt::PlainText);
            detail->addWidget(name);
            auto* preview = new QLabel(entry.contentPreview);
            preview->setTextFormat(Qt::PlainText);
            preview->setWordWrap(true);
            // Room for two lines and 2 pixels: a line spacing of 16 gives 34. Longer text is cut
            // off.
            preview->setMaximumHeight(2 * preview->fontMetrics().lineSpacing() + 2);
            detail->addWidget(preview);
            auto* ident = secondary(identityLine(entry), this);
            ident->setFont(mono);
            detail->addWidget(ident);
            if (!entry.tags.isEmpty()) detail->addWidget(secondary(entry.tags.join(QStringLiteral(", ")), this));
            line->addLayout(detail, 1);
            rows->addWidget(row);
        }
        body->setVisible(expand->isChecked());
        connect(expand, &QToolButton::toggled, body, [body, expand](bool open) {
            body->setVisible(open);
            expand->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        m_bodies.insert(id, body);
        col->addWidget(body);
        cards->addWidget(card);
    }
    cards->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    scroll->setMinimumSize(480, 320);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("duplicateCancel"));
    m_mergeButton = new QPushButton(tr("Merge selected"));
    m_mergeButton->setObjectName(QStringLiteral("duplicateMerge"));
    m_mergeButton->setDefault(true);
    // A child of the merge button outside any layout, so setMerging places it by hand. The range 0
    // to 0 makes it a busy indicator without a percentage.
    m_busy = new QProgressBar(m_mergeButton);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->hide();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_mergeButton);
    outer->addLayout(buttons);
    // reject is virtual, so this reaches the override below and Cancel obeys the same rule as
    // Escape.
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_mergeButton, &QPushButton::clicked, this, &DuplicateReviewDialog::mergeSelected);
}

// Asks isHidden rather than isVisible, because a body that is open still counts as not visible
// until the dialog itself is shown. An unknown group gives false.
bool DuplicateReviewDialog::isExpanded(const QString& groupId) const {
    const QWidget* body = m_bodies.value(groupId);
    return body && !body->isHidden();
}

// Goes through the check box, whose toggled handler writes m_selected, so the box and the stored
// choice cannot drift apart. An unknown group is ignored.
void DuplicateReviewDialog::setSelected(const QString& groupId, bool selected) {
    if (QCheckBox* box = m_switches.value(groupId)) box->setChecked(selected);
}

// Stores the choice, then sets every radio button of the group, which also checks again a button
// that a second click had just unchecked. `entryId` must belong to the group: with a foreign id no
// button would be checked and runMerge would treat all of the group's entries as the others.
void DuplicateReviewDialog::chooseSurvivor(const QString& groupId, std::int64_t entryId) {
    m_survivor[groupId] = entryId;
    const auto radios = m_radios.value(groupId);
    for (auto it = radios.cbegin(); it != radios.cend(); ++it) it.value()->setChecked(it.key() == entryId);
}

// Switches the dialog between choosing and merging. m_merging is also what reject, mergeSelected
// and the survivor handlers look at.
void DuplicateReviewDialog::setMerging(bool merging) {
    m_merging = merging;
    m_cancelButton->setEnabled(!merging);
    m_mergeButton->setEnabled(!merging);
    for (QCheckBox* box : std::as_const(m_switches)) box->setEnabled(!merging);
    m_mergeButton->setText(merging ? QString() : tr("Merge selected"));
    // Centres a bar 6 pixels high in the button, 12 pixels in from either side. With a button 32
    // high, 16 - 3 = 13 pixels are left free above and below. It is worked out here because the
    // button has no final size in the constructor.
    m_busy->setGeometry(m_mergeButton->rect().adjusted(12, m_mergeButton->height() / 2 - 3, -12,
                                                        -(m_mergeButton->height() / 2 - 3)));
    m_busy->setVisible(merging);
}

// Cancel, Escape and the window's close button all arrive here. Ignoring them during a merge keeps
// the dialog open until runMerge ends it or reports an error.
void DuplicateReviewDialog::reject() {
    if (!m_merging) QDialog::reject();
}

// m_merged has to be set before accept, which emits finished: the handler connected in review
// reads it at that moment.
void DuplicateReviewDialog::finishWith(int total) {
    m_merged = total;
    accept();
}

// m_asking covers the time the question is open and m_merging the work after it, so a second click
// cannot start another run. The task may be dropped because the coroutine starts at once and runs
// on without it.
void DuplicateReviewDialog::mergeSelected() {
    if (m_merging || m_asking) return;
    [[maybe_unused]] auto task = runMerge();
}

// Collects the ticked groups, asks, then merges them one after another. The dialog can be
// destroyed during a wait, so `self` is checked before a member is touched again. The pointers in
// `chosen` point into m_groups, which must not change during the run.
QCoro::Task<> DuplicateReviewDialog::runMerge() {
    QPointer<DuplicateReviewDialog> self(this);
    std::vector<const DuplicateCandidateGroup*> chosen;
    for (const auto& group : m_groups)
        if (m_selected.value(group.id)) chosen.push_back(&group);
    if (chosen.empty()) {
        // With no group ticked the dialog closes without a question and answers 0, which differs
        // from the empty answer of a cancelled dialog.
        finishWith(0);
        co_return;
    }
    m_asking = true;
    auto* question = new ConfirmActionDialog(
        tr("Merge duplicates?"),
        tr("Merge %1 selected group(s)? Entries not kept will be deleted. Attachments and proofs move to the kept entry.")
            .arg(chosen.size()),
        tr("Cancel"), tr("Merge"), false, this);
    question->setObjectName(QStringLiteral("duplicateMergeQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    QCoro::Task<int> asking = awaitDialogResult(question);
    const int answer = co_await asking;
    if (!self) co_return;
    m_asking = false;
    // The dialog may have been closed while the question was open; then an accepted answer no
    // longer counts.
    if (answer != QDialog::Accepted || !isVisible()) co_return;

    setMerging(true);
    int total = 0;
    try {
        for (const DuplicateCandidateGroup* group : chosen) {
            const std::int64_t survivorId = m_survivor.value(group->id);
            QList<std::int64_t> others;
            // The survivor is left out and the others keep their order: entries 1, 2, 3 with
            // survivor 2 give 1, 3. A group that holds nothing but its survivor is skipped below.
            for (const auto& entry : group->entries)
                if (entry.id != survivorId) others.append(entry.id);
            if (others.isEmpty()) continue;
            // The next group starts after this one has finished, so an exception leaves the later
            // groups untouched.
            QCoro::Task<int> merging = m_merge(survivorId, others);
            total += co_await merging;
            if (!self) co_return;
        }
    } catch (const std::exception& e) {
        // Groups merged so far stay merged; the dialog stays open to try again.
        VelkarisLog::w(QStringLiteral("Maintenance"), QStringLiteral("Duplicate merge failed"), QString::fromUtf8(e.what()));
        // The log call above uses no member and runs in either case; the buttons and the notice
        // need the dialog to be still there.
        if (self) {
            setMerging(false);
            AppSnackBar::show(this, tr("Error: %1").arg(QString::fromUtf8(e.what())));
        }
        co_return;
    }
    if (self) finishWith(total);
}

// The answer stays empty unless finishWith has set a total, so leaving through reject gives none.
// A null context opens the dialog without a parent.
QCoro::Task<std::optional<int>> DuplicateReviewDialog::review(QWidget* context,
                                                              std::vector<DuplicateCandidateGroup> groups,
                                                              MergeCallback merge) {
    auto* dialog = new DuplicateReviewDialog(std::move(groups), std::move(merge), context ? context->window() : nullptr);
    auto answer = std::make_shared<std::optional<int>>();
    // The dialog deletes itself on closing, so its result is copied out on finished, while it
    // still exists. The shared value belongs to both the handler and this coroutine and is still
    // there after the dialog has gone. Connecting before the wait begins makes the copy come
    // first.
    connect(dialog, &QDialog::finished, dialog, [dialog, answer](int) { *answer = dialog->merged(); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QCoro::Task<int> waiting = awaitDialogResult(dialog);
    co_await waiting;
    co_return *answer;
}

} // namespace velkaris
