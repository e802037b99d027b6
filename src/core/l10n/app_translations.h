#pragma once

// Installs the German translations of every part of the application (each
// area compiles its own "<area>_de.qm" under ":/i18n") or removes them for
// English. Installing sends every open widget a LanguageChange event, on
// which screens set their texts again.

#include <QString>

namespace velkaris {

class AppTranslations {
public:
    // "de" installs the German catalogues, anything else the English source texts.
    static void apply(const QString& language);
    static QString activeLanguage();
    // The number of German catalogues installed now.
    static int installedCount();
};

} // namespace velkaris
