/*
 * Keeps the chosen language in the preference store and works out which one to show. Stored and
 * system tags are both cut to their lower-case language part before they are compared with the
 * supported list.
 */
#include "core/l10n/locale_notifier.h"

#include <QLocale>
#include <QRegularExpression>

#include <stdexcept>

namespace velkaris {

namespace {

std::optional<QString> readStoredLocale(const PreferenceStore& prefs) {
    const QString code = prefs.stringOr(QString::fromLatin1(LocaleNotifier::kKey), QString());
    if (code.isEmpty()) return std::nullopt;
    return code;
}

// "de-AT" and "DE_at" both give "de"; a tag without a separator is only lower-cased.
QString languageCode(const QString& tag) {
    const qsizetype cut = tag.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return (cut < 0 ? tag : tag.left(cut)).toLower();
}

} // namespace

// The base is initialised before m_prefs, so the stored value is read before prefs is moved from.
LocaleNotifier::LocaleNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier(readStoredLocale(*prefs)), m_prefs(std::move(prefs)) {}

QCoro::Task<> LocaleNotifier::setLocale(std::optional<QString> languageCode) {
    setState(languageCode);
    const QString key = QString::fromLatin1(kKey);
    const bool written = languageCode ? m_prefs->setString(key, *languageCode) : m_prefs->remove(key);
    if (!written) throw std::runtime_error("could not store app_locale");
    co_return;
}

QString resolveAppLanguage(const std::optional<QString>& stored, const QStringList& systemLanguages) {
    if (stored && kSupportedLanguages.contains(languageCode(*stored))) return languageCode(*stored);
    // For "fr-FR", "en-GB" the loop passes over "fr" and returns "en"; for "fr-FR" alone the
    // result is "de".
    for (const QString& tag : systemLanguages) {
        const QString code = languageCode(tag);
        if (kSupportedLanguages.contains(code)) return code;
    }
    return kSupportedLanguages.first();
}

QStringList systemUiLanguages() { return QLocale::system().uiLanguages(); }

} // namespace velkaris
