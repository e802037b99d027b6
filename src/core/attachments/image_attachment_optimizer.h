#pragma once

// Turns a picture into the stored form: lossless WebP, longest edge at most
// 1200 pixels, EXIF and colour profile kept. Decoding and encoding run on a
// worker thread and are awaited, so the interface never waits for them.

#include "core/attachments/image_attachment_policy.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include <optional>

namespace velkaris {

struct OptimizedImage {
    QByteArray bytes; // the complete WebP file
    int width = 0;
    int height = 0;
};

class ImageAttachmentOptimizer {
public:
    // Who waits for the result: someone attaching a picture (`interactive`),
    // or a job going through many pictures (`background`: the work runs at a
    // lower priority, so that it does not take the processor from the
    // interface thread that shows the job's progress).
    enum class Priority { interactive, background };

    // None for a missing or unreadable file, and wherever `optimizeBytes` gives none.
    QCoro::Task<std::optional<OptimizedImage>> optimizeFile(QString path) const;
    // None for bytes that are no picture, a picture that cannot be decoded or
    // encoded, and a picture with several frames (an animation is kept as it
    // came rather than cut down to its first frame).
    QCoro::Task<std::optional<OptimizedImage>> optimizeBytes(QByteArray bytes,
                                                             Priority priority = Priority::interactive) const;
    // Size from the header (decoding only where the format has none); none when
    // no decoder recognises the bytes.
    static std::optional<QSize> readDimensions(const QByteArray& bytes);
    // A stored picture that needs no work: its type is the stored format, it
    // decodes, and it lies within the size limit. Re-encoding it would only
    // spend time for the same pixels.
    static bool isAlreadyOptimal(const QByteArray& bytes, const QString& mimeType);
    // Several frames (animated GIF, PNG or WebP): such a picture is kept as it
    // came, since the encoder would keep only its first frame.
    static bool isAnimated(const QByteArray& bytes);

    // The same work as `optimizeBytes`, on the calling thread (workers, benchmarks).
    static std::optional<OptimizedImage> optimizeNow(const QByteArray& bytes);
};

} // namespace velkaris
