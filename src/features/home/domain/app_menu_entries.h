#pragma once

// The rows of the app menu for a given state: which items show, their order,
// the dividers between groups, the counts in the labels and the route each
// item opens. The inline list in the sidebar and the floating panel both draw
// these rows.

#include <QCoreApplication>
#include <QString>

#include <vector>

namespace velkaris {

struct AppMenuState {
    bool todoListEnabled = false;
    bool birthdaysListEnabled = false;
    bool emailImportEnabled = false;
    bool developerMode = false;
    int trashedCount = 0;
    int pendingEmailCount = 0;
};

struct AppMenuEntry {
    enum class Kind { primary, secondary, divider };
    Kind kind = Kind::divider;
    QString icon;
    QString label;
    QString route;

    bool isDivider() const { return kind == Kind::divider; }
    bool operator==(const AppMenuEntry&) const = default;
};

class AppMenuEntries {
    Q_DECLARE_TR_FUNCTIONS(velkaris::AppMenuEntries)
public:
    static std::vector<AppMenuEntry> build(const AppMenuState& state);
    // "Trash (3)"; a count of 0 or less adds nothing.
    static QString withCount(const QString& label, int count);
};

} // namespace velkaris
