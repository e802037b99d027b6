#pragma once

// The logical key of a picture: two names that differ only in their last
// extension or in letter case name the same picture ("IMG_1.JPG" stored once
// as "img_1.webp").

#include <QString>

namespace velkaris {

class AttachmentDedupe {
public:
    // The name without its last extension, lower-cased.
    static QString normalizedStem(const QString& fileName);
    static QString logicalImageKey(const QString& fileName) { return normalizedStem(fileName); }
    // The name without everything from its last ".", unless that "." is the
    // first character (".hidden" has no extension).
    static QString stripLastExtension(const QString& fileName);
};

} // namespace velkaris
