#include "backup_import_preview_dialog.h"

#include "features/backup/presentation/backup_texts.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

BackupImportPreviewDialog::BackupImportPreviewDialog(const BackupImportPreview& preview, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("BackupImportPreviewDialog"));
    setModal(true);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        FontIcon::pixmap(u"inventory_2", 24, KitColorScheme::of(this).primary, devicePixelRatioF()));
    auto* title = new QLabel(tr("Backup contents"), this);
    title->setFont(kitFont(KitTextRole::titleMedium, font()));
    setWindowTitle(title->text());
    heading->addWidget(icon);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    column->addSpacing(6);

    const auto addLine = [&](const QString& text, bool semiBold = false) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        if (semiBold) {
            QFont f = label->font();
            f.setWeight(QFont::DemiBold);
            label->setFont(f);
        }
        column->addWidget(label);
        m_lines << text;
    };
    if (!preview.fileName.isEmpty())
        addLine(tr("File: ") + preview.fileName, true);
    addLine(tr("Exported ") + EntryDateLabels::usShortDateTime(preview.bundle.exportedAt.toUtcDateTime()));
    const QString version = UnicodeTrim::trimmed(preview.bundle.appVersion);
    addLine(tr("Exported from Velkaris ") + (version.isEmpty() ? QStringLiteral("—") : version));
    const BackupEntryCounts counts = preview.entryCounts();
    addLine(BackupTexts::countsLine(counts));
    if (counts.revisionCopies() > 0)
        addLine(BackupTexts::revisionLine(counts));
    addLine(tr("%n attachments", nullptr, int(preview.attachmentCount())));
    addLine(tr("%n proofs", nullptr, int(preview.proofCount())));
    addLine(tr("Entries that already exist with the same content will be skipped."));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_import = new QPushButton(tr("Import"), this);
    m_import->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_import);
    column->addSpacing(8);
    column->addLayout(buttons);
}

} // namespace velkaris
