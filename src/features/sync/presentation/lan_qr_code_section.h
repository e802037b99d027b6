#pragma once

// The host's pairing code in its progress dialog: a line asking to scan it,
// the QR code of the payload's text on white, the host's label, and a button
// that copies the same text for a computer without a camera, which pastes it
// into its scan screen. A payload too long for a QR code shows `errorText`
// instead of the code (pairing then takes a new code).

#include "features/sync/domain/lan_qr_payload.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace velkaris {

class LanQrCodeSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCodeWidth = 200;
    static constexpr int kQuietMargin = 10;

    LanQrCodeSection(LanQrPayload payload, QString errorText, QWidget* parent = nullptr);

    // Whether the code could be drawn.
    bool hasCode() const { return m_hasCode; }
    QLabel* codeLabel() const { return m_code; }
    QPushButton* copyButton() const { return m_copy; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    LanQrPayload m_payload;
    QString m_errorText;
    bool m_hasCode = false;
    QLabel* m_caption = nullptr;
    QLabel* m_code = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_copy = nullptr;
};

} // namespace velkaris
