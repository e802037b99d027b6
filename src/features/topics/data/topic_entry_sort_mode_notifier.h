#pragma once

// The order of the topic screen's entry list, kept under "topic_entry_sort".

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "features/topics/domain/topic_entry_sort.h"

#include <QCoroTask>

namespace velkaris {

class TopicEntrySortModeNotifier : public ValueNotifier<TopicEntrySortMode> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "topic_entry_sort";

    explicit TopicEntrySortModeNotifier(std::shared_ptr<PreferenceStore> prefs)
        : ValueNotifier(
              TopicEntrySortModes::fromStored(prefs->stringOr(QString::fromLatin1(kKey), QString()))),
          m_prefs(std::move(prefs)) {}

    // The new order applies at once; a failed write is not reported.
    void setMode(TopicEntrySortMode mode) {
        setState(mode);
        (void)m_prefs->setString(QString::fromLatin1(kKey), TopicEntrySortModes::name(mode));
    }

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<TopicEntrySortModeNotifier> topicEntrySortModeProvider{
    "topicEntrySortModeProvider", [](Ref& ref) {
        return std::make_shared<TopicEntrySortModeNotifier>(ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
