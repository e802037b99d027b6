#pragma once

// Reads the QR code of a wallet backup PDF. Computers without a camera take
// the code's text pasted, or a picture of the code (a photo or a screenshot
// of the PDF). The screen closes with the first valid backup payload; any
// other code gets a notice and reading goes on.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velkaris {

class AppBarTitle;
class BackAction;

class WalletBackupQrScanScreen : public QWidget {
    Q_OBJECT
public:
    explicit WalletBackupQrScanScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // Whether the trimmed text, in any letter case, begins with a backup
    // payload prefix.
    static bool isValidPayload(const QString& text);

    // One code read (by any means): blank texts are ignored, a valid payload
    // closes the screen with the trimmed text (once), anything else shows
    // the invalid-code notice. True when it was accepted.
    bool onDetected(const QString& rawText);

    QPlainTextEdit* pasteField() const { return m_paste; }
    QPushButton* useTextButton() const { return m_useText; }
    QPushButton* openPictureButton() const { return m_openPicture; }
    bool hasAccepted() const { return m_accepted; }

    // Reads the codes in a picture file (what "Open picture" does after the
    // file dialog).
    void readPicture(const QByteArray& bytes);
    QCoro::Task<> openPicture();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    ProviderContainer& m_container;
    bool m_accepted = false;
    BackAction* m_back;
    AppBarTitle* m_title;
    QLabel* m_hint;
    QLabel* m_noCamera;
    QPlainTextEdit* m_paste;
    QPushButton* m_useText;
    QPushButton* m_openPicture;
};

} // namespace velkaris
