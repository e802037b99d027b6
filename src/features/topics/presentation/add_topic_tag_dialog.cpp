// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "add_topic_tag_dialog.h"

#include "shared/widgets/dialog_result.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Builds the field, the offers and the buttons. Enter, Add and a click on an offer all end in
// finishWith, while Cancel rejects and leaves the result empty.
AddTopicTagDialog::AddTopicTagDialog(QStringList candidates, QWidget* parent)
    : QDialog(parent), m_candidates(std::move(candidates)) {
    setObjectName(QStringLiteral("addTopicTagDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    auto* label = new QLabel(QStringLiteral("Tags"), this);
    column->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("addTopicTagField"));
    m_field->setPlaceholderText(QStringLiteral("TAG1, TAG2, TAG3"));
    m_field->setMinimumWidth(340);
    label->setBuddy(m_field);
    column->addWidget(m_field);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("addTopicTagSuggestions"));
    m_list->setMaximumHeight(220);
    column->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_add = new QPushButton(this);
    m_add->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    // Every letter is written as a capital while typing, as tags are stored.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires for the user's typing but not for setText, so writing the capitals back
        // does not call this handler again.
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so its place is saved and put back; otherwise
        // typing in the middle of the text would jump.
        const int cursor = m_field->cursorPosition();
        m_field->setText(upper);
        m_field->setCursorPosition(std::min(cursor, int(upper.size())));
    });
    connect(m_field, &QLineEdit::textChanged, this, [this] { refreshSuggestions(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { finishWith(m_field->text()); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { finishWith(item->text()); });
    connect(m_add, &QPushButton::clicked, this, [this] { finishWith(m_field->text()); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    retranslate();
    // textChanged has not fired yet for the empty field, so the first offers are filled in by
    // hand.
    refreshSuggestions();
    m_field->setFocus();
}

QStringList AddTopicTagDialog::suggestionsFor(const QStringList& candidates, const QString& text) {
    const QString query = text.trimmed().toUpper();
    QStringList out;
    for (const QString& c : candidates) {
        // Tested before adding, so the list stops at exactly kMaxSuggestions.
        if (out.size() == kMaxSuggestions)
            break;
        // The comparison is case-sensitive and only the query is upper-cased, so candidates have
        // to come in capitals. " re " is searched as "RE" and finds "CORE".
        if (query.isEmpty() || c.contains(query))
            out.append(c);
    }
    return out;
}

void AddTopicTagDialog::refreshSuggestions() {
    m_list->clear();
    m_list->addItems(suggestionsFor(m_candidates, m_field->text()));
    // With no offers the list is hidden and its height left alone, as there is no first row to
    // measure. With rows of 20 pixels and a frame of 1, three offers give 66 pixels and ten give
    // 126.
    m_list->setVisible(m_list->count() > 0);
    // As high as its offers, up to six rows; more scroll.
    if (m_list->count() > 0)
        m_list->setFixedHeight(std::min(m_list->count(), 6) * m_list->sizeHintForRow(0) +
                               2 * m_list->frameWidth() + 4);
}

void AddTopicTagDialog::finishWith(const QString& text) {
    // Set before accept(), which signals the end of the dialog: whoever waits for that reads the
    // result afterwards.
    m_result = text;
    accept();
}

void AddTopicTagDialog::retranslate() {
    setWindowTitle(tr("Add tags to this topic"));
    m_add->setText(tr("Add"));
    m_cancel->setText(tr("Cancel"));
}

void AddTopicTagDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QCoro::Task<std::optional<QString>> askTopicTags(QWidget* parent, QStringList candidates) {
    // The parent owns the dialog and may delete it during the wait; the QPointer then turns null
    // and the answer is none.
    QPointer<AddTopicTagDialog> dialog = new AddTopicTagDialog(std::move(candidates), parent);
    dialog->open();
    const int answer = co_await awaitDialogResult(dialog);
    std::optional<QString> text;
    if (dialog) {
        // result() is this class's text here and hides the integer result of QDialog. It is copied
        // out before the dialog goes away.
        if (answer == QDialog::Accepted)
            text = dialog->result();
        // Deleted later, because the coroutine may be resuming from within one of the dialog's own
        // signals.
        dialog->deleteLater();
    }
    co_return text;
}

} // namespace velkaris
