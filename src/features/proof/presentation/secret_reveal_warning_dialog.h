#pragma once

// The warning before a recovery phrase or private key is shown in clear: what
// anyone who sees it can do, and a confirm button that only unlocks after a
// ten-second countdown, so the text is read rather than clicked away.

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace velkaris {

class SecretRevealWarningDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 10;

    explicit SecretRevealWarningDialog(QWidget* parent = nullptr);

    int counter() const { return m_counter; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString bodyText() const;
    // One second of the countdown (what the timer does).
    void tick();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    int m_counter = kCountdownSeconds;
    QTimer* m_timer;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_body;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

// Shows the warning; true only when the user confirmed after the countdown.
QCoro::Task<bool> showSecretRevealWarningDialog(QWidget* context);

} // namespace velkaris
