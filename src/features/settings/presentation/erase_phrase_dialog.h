#pragma once

// The last step before erasing all data: the user types "DELETE ALL"
// ("ALLES LOESCHEN" in German). The button "Delete everything" (and Enter in
// the field) works only while the typed text, trimmed, equals the phrase
// exactly, letter case included.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velkaris {

class ErasePhraseDialog : public QDialog {
    Q_OBJECT
public:
    explicit ErasePhraseDialog(QWidget* parent = nullptr);

    // The phrase of the interface language active when the dialog opened.
    QString phrase() const { return m_phrase; }
    bool matches() const { return m_matches; }
    QLineEdit* field() const { return m_field; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void recompute();

    QString m_phrase;
    bool m_matches = false;
    QLineEdit* m_field;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

} // namespace velkaris
