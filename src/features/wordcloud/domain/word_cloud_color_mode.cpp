/*
 * Converts colour modes to their stored names and back. Reading compares against the output of
 * `name`, so the two directions cannot drift apart.
 */
#include "features/wordcloud/domain/word_cloud_color_mode.h"

namespace velkaris {

QString WordCloudColorModes::name(WordCloudColorMode mode) {
    switch (mode) {
    case WordCloudColorMode::multicolor:
        return QStringLiteral("multicolor");
    case WordCloudColorMode::colorful:
        return QStringLiteral("colorful");
    // `art` shares the final return, which also covers a value outside the enumeration.
    case WordCloudColorMode::art:
        break;
    }
    return QStringLiteral("art");
}

WordCloudColorMode wordCloudColorModeFromStorage(const std::optional<QString>& stored) {
    if (stored)
        for (WordCloudColorMode mode : WordCloudColorModes::kAll)
            if (*stored == WordCloudColorModes::name(mode))
                return mode;
    return WordCloudColorMode::art;
}

} // namespace velkaris
