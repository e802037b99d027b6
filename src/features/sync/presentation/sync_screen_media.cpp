// Included by its plain name so that the translation scanner sees the class.
#include "sync_screen_media.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

QCoro::Task<bool> SyncScreenMedia::isGDriveConfigured() {
    co_return false;
}

std::optional<GDriveSignInFailure> SyncScreenMedia::signInFailure(std::exception_ptr) const {
    return std::nullopt;
}

bool SyncScreenMedia::isGDriveAppleSetupFailure(std::exception_ptr) const {
    return false;
}

QCoro::Task<std::optional<LanQrPayload>> SyncScreenMedia::scanPairingCode(QWidget*) {
    co_return std::nullopt;
}

QDialog* SyncScreenMedia::openLanProgress(QWidget* context, std::shared_ptr<LanSyncProgressHolder>,
                                          std::optional<LanQrPayload>, bool host, std::function<void()> cancel) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(tr("Wi‑Fi sync"));
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(
        new QLabel(host ? tr("Waiting for the other device…") : tr("Connecting…"), dialog));
    auto* stop = new QPushButton(tr("Cancel"), dialog);
    column->addWidget(stop, 0, Qt::AlignRight);
    QObject::connect(stop, &QPushButton::clicked, dialog, cancel);
    dialog->open();
    return dialog;
}

} // namespace velkaris
