#pragma once

// The modal dialog of a Wi-Fi session: on the host the pairing code (it stays
// for the whole session), then the five-step timeline, the encryption bar
// with its counts and the transfer bar with its percentage, and one Cancel
// button that only runs the caller's cancel action. Neither Escape nor the
// window's close button closes it. The dialog owns nothing: the caller feeds
// it progress and closes it.
//
// The sync screen's Wi-Fi card opens it through `open`:
//   host:   LanSyncProgressDialog::openOver(screen, start.handle->qrPayload(), true, onCancel)
//   client: LanSyncProgressDialog::openOver(screen, std::nullopt, false, onCancel)
// and passes every LanSyncProgress to `showProgress` of the returned dialog.

#include "features/sync/domain/lan_qr_payload.h"
#include "features/sync/domain/lan_sync_progress.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace velkaris {

class LanQrCodeSection;
class ProcessTimeline;

class LanSyncProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthWithCode = 260;
    static constexpr int kWidthWithoutCode = 300;
    // Kept free below the content for a bar and its line, since the dialog
    // is sized before any bar shows.
    static constexpr int kBarReserve = 40;

    LanSyncProgressDialog(std::optional<LanQrPayload> payload, bool isHost, std::function<void()> onCancel,
                          QWidget* parent = nullptr);

    // Opens the dialog modal over the window of `context` without waiting;
    // it deletes itself once closed. Beside it nothing can be clicked.
    static LanSyncProgressDialog* openOver(QWidget* context, std::optional<LanQrPayload> payload, bool isHost,
                                       std::function<void()> onCancel);

    void showProgress(const LanSyncProgress& progress);
    const LanSyncProgress& progress() const { return m_progress; }

    ProcessTimeline* timeline() const { return m_timeline; }
    LanQrCodeSection* codeSection() const { return m_code; }
    QProgressBar* encryptBar() const { return m_encryptBar; }
    QLabel* encryptLine() const { return m_encryptLine; }
    QProgressBar* transferBar() const { return m_transferBar; }
    QLabel* transferLine() const { return m_transferLine; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    bool m_isHost;
    std::function<void()> m_onCancel;
    LanSyncProgress m_progress;
    QLabel* m_title = nullptr;
    LanQrCodeSection* m_code = nullptr;
    ProcessTimeline* m_timeline = nullptr;
    QProgressBar* m_encryptBar = nullptr;
    QLabel* m_encryptLine = nullptr;
    QProgressBar* m_transferBar = nullptr;
    QLabel* m_transferLine = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace velkaris
