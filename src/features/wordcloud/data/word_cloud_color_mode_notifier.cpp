/*
 * Loads the saved colour mode in the constructor and writes later choices back through the shared
 * preference store, with `art` as the state whenever nothing usable was stored.
 */
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

WordCloudColorModeNotifier::WordCloudColorModeNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier<WordCloudColorMode>(WordCloudColorMode::art), m_prefs(std::move(prefs)) {
    const QString key = QString::fromLatin1(WordCloudColorModes::kKey);
    try {
        // Assigned directly, not through `setState`. An absent or unknown name yields `art` here
        // without an exception.
        m_state = wordCloudColorModeFromStorage(m_prefs->getString(key));
    } catch (const PreferenceTypeError&) {
        // A value of another type reads as absent; nothing is rewritten.
        VelkarisLog::w(QStringLiteral("WordCloud"),
                       QStringLiteral("Preference %1 has an unexpected type; using the default").arg(key));
    }
}

QCoro::Task<> WordCloudColorModeNotifier::setMode(WordCloudColorMode mode) {
    // State first, so watchers do not wait for the store.
    setState(mode);
    m_prefs->setString(QString::fromLatin1(WordCloudColorModes::kKey), WordCloudColorModes::name(mode));
    co_return;
}

} // namespace velkaris
