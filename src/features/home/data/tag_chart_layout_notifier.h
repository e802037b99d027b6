#pragma once

// Whether the tag charts show stacked bars or a treemap, kept under
// "tag_chart_layout" ("treemap" exactly; anything else is bars).

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"

namespace velkaris {

enum class TagChartLayout { bars, treemap };

class TagChartLayoutNotifier : public ValueNotifier<TagChartLayout> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "tag_chart_layout";

    explicit TagChartLayoutNotifier(std::shared_ptr<PreferenceStore> prefs)
        : ValueNotifier(prefs->stringOr(QString::fromLatin1(kKey), QString()) == QLatin1String("treemap")
                            ? TagChartLayout::treemap
                            : TagChartLayout::bars),
          m_prefs(std::move(prefs)) {}

    // The state first; the stored name follows, and a failed write changes
    // nothing on screen.
    void setLayout(TagChartLayout layout) {
        setState(layout);
        (void)m_prefs->setString(QString::fromLatin1(kKey), layout == TagChartLayout::treemap
                                                                ? QStringLiteral("treemap")
                                                                : QStringLiteral("bars"));
    }

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<TagChartLayoutNotifier> tagChartLayoutProvider{
    "tagChartLayoutProvider",
    [](Ref& ref) { return std::make_shared<TagChartLayoutNotifier>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
