// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_merge_dialog.h"

#include "features/topics/data/mindboard_providers.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/dialog_result.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Asks whether a group of topics should become one and, on a yes, carries the merge out. The
// dialog itself only builds its wording from the suggestion and reports a result.
// confirmTopicMerge opens it, suspends until it is answered, then calls the repository,
// invalidates the topic views and shows the message. The screen may vanish at either suspension,
// so it is checked after each.
TopicMergeDialog::TopicMergeDialog(TopicMergeSuggestion suggestion, QWidget* parent)
    : QDialog(parent), m_suggestion(std::move(suggestion)) {
    setObjectName(QStringLiteral("topicMergeDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(320);
    column->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("topicMergeCancel"));
    m_merge = new QPushButton(this);
    m_merge->setObjectName(QStringLiteral("topicMergeConfirm"));
    m_merge->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_merge);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_merge, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    retranslate();
}

// With names A, B and C this gives "3 other topics share tags with this one (A, B, C)". The count
// goes in first, so the names are inserted last and a "%1" inside one is not taken for a
// placeholder.
QString TopicMergeDialog::question(const TopicMergeSuggestion& suggestion) {
    if (suggestion.otherNames.size() == 1)
        return tr("\"%1\" shares tags with this topic. Merge them into one?")
            .arg(suggestion.otherNames.first());
    return tr("%1 other topics share tags with this one (%2). Merge them into one?")
        .arg(suggestion.otherNames.size())
        .arg(suggestion.otherNames.join(QStringLiteral(", ")));
}

QString TopicMergeDialog::message() const {
    return m_text->text();
}

void TopicMergeDialog::retranslate() {
    setWindowTitle(tr("Merge topics?"));
    m_text->setText(question(m_suggestion));
    m_cancel->setText(tr("Cancel"));
    m_merge->setText(tr("Merge"));
}

void TopicMergeDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QCoro::Task<> confirmTopicMerge(QWidget* context, ProviderContainer& container,
                                TopicMergeSuggestion suggestion) {
    // Turns null if the screen is destroyed while the coroutine is suspended. The container is
    // held by plain reference and has to outlive the whole flow.
    QPointer<QWidget> screen(context);
    auto* dialog = new TopicMergeDialog(suggestion, context);
    // The dialog deletes itself once closed, so after the wait only the returned answer is used,
    // not the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int answer = co_await awaitDialogResult(dialog);
    if (answer != QDialog::Accepted || !screen)
        co_return;
    auto topics = container.read(topicsRepositoryProvider);
    co_await topics->mergeStarredSuggestion(suggestion);
    // Reached only when the merge did not throw. It runs even if the screen has gone meanwhile,
    // since other views may show the merged topics.
    invalidateTopicViews(container);
    if (screen)
        AppSnackBar::show(screen,
                          QCoreApplication::translate("velkaris::TopicMergeDialog", "Topics merged."));
}

} // namespace velkaris
