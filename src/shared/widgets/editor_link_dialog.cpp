/*
 * Lays out two line edits above a button row and closes in one of three ways: rejected, accepted
 * with the fields' values, or accepted with the removal flag set. Both ways of accepting give the
 * same dialog result, so a caller has to look at the removal flag before it uses the target.
 */
#include "shared/widgets/editor_link_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

EditorLinkDialog::EditorLinkDialog(const QString& text, const QString& target, bool canRemove,
                                   QWidget* parent)
    : QDialog(parent), m_text(new QLineEdit(text, this)), m_target(new QLineEdit(target, this)) {
    setWindowTitle(tr("Link"));
    setObjectName(QStringLiteral("editorLinkDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_target->setPlaceholderText(QStringLiteral("https://"));
    m_target->setObjectName(QStringLiteral("linkTarget"));
    m_text->setObjectName(QStringLiteral("linkText"));
    form->addRow(tr("Text"), m_text);
    form->addRow(tr("Link"), m_target);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    if (canRemove) {
        QPushButton* remove = buttons->addButton(tr("Remove"), QDialogButtonBox::DestructiveRole);
        remove->setProperty("flat", true);
        connect(remove, &QPushButton::clicked, this, [this] {
            m_remove = true;
            accept();
        });
    }
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setProperty("flat", true);
    m_ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_target, &QLineEdit::textChanged, this, &EditorLinkDialog::updateAcceptable);
    // The signal fires only on later edits, so the starting target is checked once here; without
    // this call OK would be enabled on an empty link. m_ok must exist by now.
    updateAcceptable();
    setMinimumWidth(360);
    (target.isEmpty() ? m_target : m_text)->setFocus();
}

QString EditorLinkDialog::linkText() const {
    return m_text->text();
}

QString EditorLinkDialog::linkTarget() const {
    return m_target->text().trimmed();
}

void EditorLinkDialog::updateAcceptable() {
    // Trims as linkTarget() does, so a target of spaces alone counts as empty and OK can't return
    // a blank link.
    m_ok->setEnabled(!m_target->text().trimmed().isEmpty());
}

} // namespace velkaris
