/*
 * Builds the app menu as a flat list of rows, in display order, from a plain state value. Optional
 * rows are appended only when their flag is set, and each group is closed by a divider pushed
 * after it, so the order of the statements is the order on screen. With every flag off this gives
 * nine rows, two of them dividers.
 */
#include "app_menu_entries.h"

namespace velkaris {

QString AppMenuEntries::withCount(const QString& label, int count) {
    if (count <= 0) return label;
    return label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

std::vector<AppMenuEntry> AppMenuEntries::build(const AppMenuState& s) {
    using Kind = AppMenuEntry::Kind;
    std::vector<AppMenuEntry> out;
    auto item = [&out](Kind kind, const char* icon, const QString& label, const char* route) {
        out.push_back({kind, QString::fromLatin1(icon), label, QString::fromLatin1(route)});
    };
    auto divider = [&out] { out.push_back({Kind::divider, {}, {}, {}}); };

    if (s.todoListEnabled) item(Kind::primary, "checklist", tr("ToDo list"), "/todo");
    if (s.birthdaysListEnabled) item(Kind::primary, "cake", tr("Birthdays"), "/birthdays");
    // Without this check the menu would open with a divider when both lists are off.
    if (s.todoListEnabled || s.birthdaysListEnabled) divider();
    item(Kind::primary, "settings", tr("Settings"), "/settings");
    item(Kind::primary, "delete_outline", withCount(tr("Trash"), s.trashedCount), "/trash");
    divider();
    // Needs no divider check of its own, as Backup and Synchronization always follow in the same
    // group.
    if (s.emailImportEnabled)
        item(Kind::primary, "mail_outline", withCount(tr("Email inbox"), s.pendingEmailCount), "/email/inbox");
    item(Kind::primary, "backup", tr("Backup"), "/settings/backup");
    item(Kind::primary, "sync", tr("Synchronization"), "/settings/sync");
    divider();
    // The group brings its own closing divider, so leaving it out never puts two dividers in a
    // row.
    if (s.developerMode) {
        item(Kind::primary, "build_circle", tr("Maintenance"), "/settings/maintenance");
        item(Kind::primary, "terminal", tr("Logs & Lumivex"), "/dev/log");
        divider();
    }
    item(Kind::secondary, "help", tr("Help & FAQ"), "/settings/help");
    item(Kind::secondary, "shield", tr("Privacy"), "/settings/privacy");
    item(Kind::secondary, "info", tr("About Velkaris"), "/settings/about");
    return out;
}

} // namespace velkaris
