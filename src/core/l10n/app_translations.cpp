#include "core/l10n/app_translations.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace velkaris {

namespace {

struct State {
    QString language = QStringLiteral("en");
    bool loaded = false;
    std::vector<std::unique_ptr<QTranslator>> translators;
    std::vector<std::unique_ptr<QTranslator>> english;
};

State& state() {
    static State s;
    return s;
}

} // namespace

void AppTranslations::apply(const QString& language) {
    State& s = state();
    const QString wanted = language == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en");
    if (wanted == s.language && s.loaded) return;

    for (auto& t : s.translators) QCoreApplication::removeTranslator(t.get());
    for (auto& t : s.english) QCoreApplication::removeTranslator(t.get());
    s.translators.clear();
    s.english.clear();
    // English is the source language, but counted texts ("%n entries") still
    // need their English singular form: a small catalogue of plural forms
    // is installed for English.
    const QString pattern = QStringLiteral("*_%1.qm").arg(wanted);
    QDirIterator it(QStringLiteral(":/i18n"), {pattern}, QDir::Files);
    while (it.hasNext()) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(it.next())) {
            QCoreApplication::installTranslator(translator.get());
            if (wanted == QLatin1String("de"))
                s.translators.push_back(std::move(translator));
            else
                s.english.push_back(std::move(translator));
        }
    }
    if (wanted == QLatin1String("de")) {
        // The toolkit's own texts: standard buttons, file dialogs, the
        // context menus of text fields. Without the catalogue they stay English.
        auto toolkit = std::make_unique<QTranslator>();
        if (toolkit->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(toolkit.get());
            s.translators.push_back(std::move(toolkit));
        }
    }
    s.language = wanted;
    s.loaded = true;
    QLocale::setDefault(QLocale(wanted == QLatin1String("de") ? QLocale::German : QLocale::English));
}

QString AppTranslations::activeLanguage() { return state().language; }

int AppTranslations::installedCount() { return int(state().translators.size()); }

} // namespace velkaris
