// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "home_icons.h"

#include "shared/widgets/font_icon.h"

namespace velkaris {

QString HomeIcons::pick(std::initializer_list<const char*> names) {
    QString last;
    for (const char* n : names) {
        last = QString::fromLatin1(n);
        if (FontIcon::exists(last)) return last;
    }
    return last;
}

} // namespace velkaris
