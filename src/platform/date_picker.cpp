#include "platform/date_picker.h"

#include "core/tasks/completion_signal.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace velkaris {

QCoro::Task<std::optional<QDate>> CalendarDatePicker::pickDate(QWidget* context, QDate initial, QDate first,
                                                             QDate last) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("calendarDatePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    // The month and year sit on the navigation bar, which is filled with the
    // highlight colour: they take its text colour, not the application's
    // tool-button colour, which is the same as the bar's and hid them.
    calendar->setStyleSheet(QStringLiteral(
        "QWidget#qt_calendar_navigationbar QToolButton { color: palette(highlighted-text); background: transparent;"
        " border: none; padding: 4px 8px; font-weight: 600; }"
        "QWidget#qt_calendar_navigationbar QToolButton::menu-indicator { image: none; }"));
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click on a day picks it at once.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // The day is taken when the dialog is accepted; the dialog may be gone
    // by the time the waiter resumes (also when its window closes first).
    auto picked = std::make_shared<std::optional<QDate>>();
    CompletionSignal ended;
    QObject::connect(dialog, &QDialog::accepted, dialog, [picked, calendar] { *picked = calendar->selectedDate(); });
    QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(), [ended] { ended.complete(); });
    QObject::connect(dialog, &QDialog::finished, dialog, [ended] { ended.complete(); });
    dialog->open();
    co_await ended;
    const std::optional<QDate> result = *picked;
    co_return result;
}

} // namespace velkaris
