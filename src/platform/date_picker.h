#pragma once

// Asks the user for one day between two bounds. On Linux a small calendar
// dialog over the asking window; tests substitute a scripted picker.
// Cancelling gives no day.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace velkaris {

class DatePicker {
public:
    virtual ~DatePicker() = default;
    virtual QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last) = 0;
};

class CalendarDatePicker : public DatePicker {
public:
    QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last) override;
};

inline const Provider<DatePicker> datePickerProvider{
    "datePickerProvider", [](Ref&) -> std::shared_ptr<DatePicker> { return std::make_shared<CalendarDatePicker>(); }};

} // namespace velkaris
