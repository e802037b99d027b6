#pragma once

// A settings row with a switch at its end: the switch shows the value it was
// built with, and turning it (or tapping the row) hands the new value to the
// owner's setter. A write that fails is reported in the notice banner as
// "Error: " and its reason; the owner's notifier keeps the state it set.

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

#include <functional>

class QCheckBox;
class QWidget;

namespace velkaris {

class SettingsNavigationTile;

class SettingsSwitchRow {
    Q_DECLARE_TR_FUNCTIONS(velkaris::SettingsSwitchRow)
public:
    using Setter = std::function<QCoro::Task<>(bool)>;

    static SettingsNavigationTile* create(const QString& icon, const QString& title, const QString& subtitle,
                                          bool value, Setter setter, bool enabled = true);
    static QCheckBox* switchOf(const SettingsNavigationTile* row);
    // Awaits a preference write and reports its failure over `context`.
    static QCoro::Task<> reportFailure(QWidget* context, QCoro::Task<> write);
};

} // namespace velkaris
