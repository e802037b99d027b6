#pragma once

// The calendar a birth date is picked from: no day after `last`, none before
// `first`. A double click or Enter on a day picks it at once.

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace velkaris {

class BirthDatePickerDialog : public QDialog {
    Q_OBJECT
public:
    BirthDatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);

    QDate pickedDate() const;
    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    QLabel* m_help;
    QCalendarWidget* m_calendar;
    QPushButton* m_cancel;
    QPushButton* m_ok;
};

} // namespace velkaris
