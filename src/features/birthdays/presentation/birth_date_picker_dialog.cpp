// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "birth_date_picker_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

BirthDatePickerDialog::BirthDatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("birthDatePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(10);
    m_help = new QLabel(this);
    QFont f = m_help->font();
    f.setWeight(QFont::DemiBold);
    m_help->setFont(f);
    column->addWidget(m_help);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("birthDateCalendar"));
    m_calendar->setDateRange(first, last);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setSelectedDate(initial);
    column->addWidget(m_calendar, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_cancel->setProperty("flat", true);
    m_ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    column->addWidget(buttons);
    retranslate();
    m_calendar->setFocus();
}

QDate BirthDatePickerDialog::pickedDate() const {
    return m_calendar->selectedDate();
}

void BirthDatePickerDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void BirthDatePickerDialog::retranslate() {
    setWindowTitle(tr("Birth date"));
    m_help->setText(tr("Birth date"));
    m_cancel->setText(tr("Cancel"));
    m_ok->setText(tr("OK"));
}

} // namespace velkaris
