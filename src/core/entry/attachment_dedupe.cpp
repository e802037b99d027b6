#include "core/entry/attachment_dedupe.h"

namespace velkaris {

QString AttachmentDedupe::stripLastExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString AttachmentDedupe::normalizedStem(const QString& fileName) { return stripLastExtension(fileName).toLower(); }

} // namespace velkaris
