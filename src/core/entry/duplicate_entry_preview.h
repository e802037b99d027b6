#pragma once

// One entry of a duplicate group as the review dialog shows it.

#include "shared/utils/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velkaris {

struct DuplicateEntryPreview {
    // The display row's id, which is its root's.
    std::int64_t id = 0;
    std::optional<QString> uuid;
    std::optional<QString> title;
    // The content trimmed, cut to 120 UTF-16 code units plus "…" when longer.
    QString contentPreview;
    Instant createdAt;
    Instant updatedAt;
    QStringList tags;

    static constexpr qsizetype kPreviewLength = 120;
    static QString previewOf(const QString& content);
};

} // namespace velkaris
