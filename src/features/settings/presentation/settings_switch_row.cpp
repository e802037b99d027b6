// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "settings_switch_row.h"

#include "core/debug/velkaris_log.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QPointer>

#include <exception>

namespace velkaris {

SettingsNavigationTile* SettingsSwitchRow::create(const QString& icon, const QString& title, const QString& subtitle,
                                                  bool value, Setter setter, bool enabled) {
    auto* toggle = new QCheckBox;
    toggle->setObjectName(QStringLiteral("settingsSwitch"));
    toggle->setAccessibleName(title);
    toggle->setChecked(value);
    toggle->setEnabled(enabled);
    SettingsNavigationTile::Config config;
    config.icon = icon;
    config.title = title;
    config.subtitle = subtitle;
    config.trailing = toggle;
    if (enabled) config.onTap = [toggle] { toggle->toggle(); };
    auto* row = new SettingsNavigationTile(config);
    QObject::connect(toggle, &QCheckBox::toggled, row, [row, setter](bool on) {
        [[maybe_unused]] auto task = reportFailure(row, setter(on));
    });
    return row;
}

QCheckBox* SettingsSwitchRow::switchOf(const SettingsNavigationTile* row) {
    return row ? row->findChild<QCheckBox*>() : nullptr;
}

QCoro::Task<> SettingsSwitchRow::reportFailure(QWidget* context, QCoro::Task<> write) {
    QPointer<QWidget> alive(context);
    QString failure;
    try {
        co_await std::move(write);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown");
    }
    VelkarisLog::w(QStringLiteral("Settings"), QStringLiteral("a setting could not be stored: ") + failure);
    // The row may have been rebuilt meanwhile; the notice goes to the window.
    if (alive)
        AppSnackBar::show(alive, tr("Error: ") + failure);
    else
        AppSnackBar::showGlobal(tr("Error: ") + failure);
}

} // namespace velkaris
