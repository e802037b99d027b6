#pragma once

// Buttons, check boxes and menu items read a single "&" as the mark of a
// keyboard shortcut: "R&D" would show as "RD" with D underlined and take
// Alt+D. Names the user chose (tags, saved searches) and texts with an "&"
// of their own are shown as they are by doubling every "&".

#include <QString>

namespace velkaris {

inline QString literalButtonText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

} // namespace velkaris
