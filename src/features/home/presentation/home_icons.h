#pragma once

// The icon names the home screen draws, with a fallback where an older icon
// font lacks the preferred glyph.

#include <QString>

namespace velkaris {

class HomeIcons {
public:
    // The first of the names the icon font has (the last one otherwise).
    static QString pick(std::initializer_list<const char*> names);
};

} // namespace velkaris
