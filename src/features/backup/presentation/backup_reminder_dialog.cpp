/*
 * Builds the warning and carries its answer out of a dialog that deletes itself. Both buttons go
 * through finishWith, which stores the answer before accepting; closing the dialog another way
 * leaves it empty. showBackupReminderDialog copies that answer while the finished signal is
 * handled and returns the copy after its wait. The texts are set in one method, so a language
 * change can simply run it again.
 */
#include "backup_reminder_dialog.h"

#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

BackupReminderDialog::BackupReminderDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BackupReminderDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_icon->setPixmap(FontIcon::pixmap(u"warning_amber", 36, scheme.error, devicePixelRatioF()));
    column->addWidget(m_icon);

    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    // A 10 pt base font gives a 13 pt title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(320);
    m_text->setMaximumWidth(440);
    column->addWidget(m_text);

    m_doNotShow = new QCheckBox(this);
    m_doNotShow->setObjectName(QStringLiteral("doNotShowAgain"));
    column->addWidget(m_doNotShow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_later = new QPushButton(this);
    m_later->setObjectName(QStringLiteral("later"));
    // With autoDefault off, Enter keeps going to m_open even when this button has the focus.
    m_later->setAutoDefault(false);
    m_open = new QPushButton(this);
    m_open->setObjectName(QStringLiteral("openBackup"));
    m_open->setDefault(true);
    buttons->addWidget(m_later);
    buttons->addWidget(m_open);
    column->addLayout(buttons);

    connect(m_later, &QPushButton::clicked, this, [this] { finishWith(false); });
    connect(m_open, &QPushButton::clicked, this, [this] { finishWith(true); });
    retranslate();
}

void BackupReminderDialog::finishWith(bool openBackup) {
    // Stored before accept(), because accept() emits finished and the waiting code reads the
    // result at that moment.
    m_result = BackupReminderDialogResult{openBackup, m_doNotShow->isChecked()};
    accept();
}

void BackupReminderDialog::retranslate() {
    m_title->setText(tr("No recent backup"));
    setWindowTitle(m_title->text());
    m_text->setText(
        tr("You have not created a backup in the last 7 days. Regular backups protect your notes if "
           "you lose your device."));
    m_doNotShow->setText(tr("Do not show this warning again"));
    m_later->setText(tr("Later"));
    m_open->setText(tr("Open backup"));
}

void BackupReminderDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

QCoro::Task<std::optional<BackupReminderDialogResult>> showBackupReminderDialog(QWidget* context) {
    auto* dialog = new BackupReminderDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Taken when the dialog finishes, before it is deleted.
    auto answer = std::make_shared<std::optional<BackupReminderDialogResult>>();
    // The lambda and the coroutine share ownership of the optional, so it outlives the dialog. It
    // stays empty when no button was pressed. Connecting before open() means no finish can be
    // missed.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer, dialog] { *answer = dialog->reminderResult(); });
    dialog->open();
    auto closing = awaitDialogResult(dialog);
    co_await std::move(closing);
    std::optional<BackupReminderDialogResult> result = *answer;
    co_return result;
}

} // namespace velkaris
