#pragma once

// Before an action that cannot be undone, the user types a given phrase. The
// confirm button and the Enter key work only while the typed text, trimmed at
// both ends, equals the phrase exactly (letter case and inner blanks count).

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velkaris {

class ConfirmPhraseDialog : public QDialog {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    ConfirmPhraseDialog(const QString& title, const QString& message, const QString& phrase,
                        const QString& fieldLabel, const QString& confirmLabel, QWidget* parent = nullptr);

    bool matches() const { return m_matches; }
    QLineEdit* input() const { return m_input; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    static bool phraseMatches(const QString& typed, const QString& phrase);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void recompute();

    QString m_phrase;
    bool m_matches = false;
    QLabel* m_instruction = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the dialog modally over `parent`'s window; true only when the user
// confirmed with the phrase typed, false in every other case.
QCoro::Task<bool> showConfirmPhraseDialog(QWidget* parent, QString title, QString message, QString phrase,
                                          QString fieldLabel, QString confirmLabel);

} // namespace velkaris
