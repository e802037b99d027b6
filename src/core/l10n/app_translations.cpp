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
    std::vector<std::unique_ptr<QTranslator>> translators;
};

State& state() {
    static State s;
    return s;
}

} // namespace

void AppTranslations::apply(const QString& language) {
    State& s = state();
    const QString wanted = language == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en");
    if (wanted == s.language && (wanted == QLatin1String("en") || !s.translators.empty())) return;

    for (auto& t : s.translators) QCoreApplication::removeTranslator(t.get());
    s.translators.clear();
    if (wanted == QLatin1String("de")) {
        QDirIterator it(QStringLiteral(":/i18n"), {QStringLiteral("*_de.qm")}, QDir::Files);
        while (it.hasNext()) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(it.next())) {
                QCoreApplication::installTranslator(translator.get());
                s.translators.push_back(std::move(translator));
            }
        }
        // The toolkit's own texts: standard buttons, file dialogs, the
        // context menus of text fields. Without the catalogue they stay English.
        auto toolkit = std::make_unique<QTranslator>();
        if (toolkit->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(toolkit.get());
            s.translators.push_back(std::move(toolkit));
        }
    }
    s.language = wanted;
    QLocale::setDefault(QLocale(wanted == QLatin1String("de") ? QLocale::German : QLocale::English));
}

QString AppTranslations::activeLanguage() { return state().language; }

int AppTranslations::installedCount() { return int(state().translators.size()); }

} // namespace velkaris
