#pragma once

// The word cloud's colour mode, read from the preferences once when first
// watched; afterwards it changes only through `setMode`, which sets the
// value (watchers rebuild at once) and then stores the member name.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "features/wordcloud/domain/word_cloud_color_mode.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class WordCloudColorModeNotifier : public ValueNotifier<WordCloudColorMode> {
    Q_OBJECT
public:
    explicit WordCloudColorModeNotifier(std::shared_ptr<PreferenceStore> prefs);
    QCoro::Task<> setMode(WordCloudColorMode mode);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<WordCloudColorModeNotifier> wordCloudColorModeProvider{
    "wordCloudColorModeProvider", [](Ref& ref) {
        return std::make_shared<WordCloudColorModeNotifier>(ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
