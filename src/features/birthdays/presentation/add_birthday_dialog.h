#pragma once

// The small dialog for one new birthday: a name (required), an optional
// group, and the birth date picked from a calendar that offers 1 January
// 1900 to today and starts at 15 June thirty years back.

#include "features/birthdays/domain/add_birthday_result.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velkaris {

class AddBirthdayDialog : public QDialog {
    Q_OBJECT
public:
    static QDate firstSelectableDate() { return QDate(1900, 1, 1); }

    explicit AddBirthdayDialog(QDate today, QWidget* parent = nullptr);

    // Set when the dialog was closed with Save.
    const std::optional<AddBirthdayResult>& birthday() const { return m_result; }

    QDate selectedDate() const { return m_date; }
    QDate lastSelectableDate() const { return m_today; }

    // Opens the date picker; a picked date replaces the selection, a
    // dismissed picker changes nothing.
    QCoro::Task<> pickDate();
    // Closes with the birthday when the name is not blank; otherwise shows
    // "Please enter a name" under the name and stays open.
    void save();

    QLineEdit* nameInput() const { return m_name; }
    QLineEdit* groupInput() const { return m_group; }
    QLabel* nameError() const { return m_nameError; }
    QPushButton* dateRow() const { return m_dateRow; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();
    void showDate();

    QDate m_today;
    QDate m_date;
    std::optional<AddBirthdayResult> m_result;
    bool m_nameInvalid = false;

    QLabel* m_headingIcon;
    QLabel* m_heading;
    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QLabel* m_groupLabel;
    QLineEdit* m_group;
    QPushButton* m_dateRow;
    QLabel* m_dateIcon;
    QLabel* m_dateTitle;
    QLabel* m_dateText;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace velkaris
