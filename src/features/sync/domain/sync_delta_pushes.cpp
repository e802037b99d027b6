/*
 * Orders a listing for reading by whole pushes. Files are gathered under a key of device and
 * export base, sorted by chunk number within each push, and then the pushes are sorted by their
 * latest export time and flattened into one list. Sorting whole pushes rather than files keeps the
 * chunks of one push next to each other.
 */
#include "features/sync/domain/sync_delta_pushes.h"

#include "features/sync/domain/own_delta_pruning.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velkaris {

namespace sync_delta_pushes_detail {

// The device id is part of the key, so equal export bases from different devices stay separate
// pushes.
QString pushKeyOf(const SyncFileMeta& f) {
    return f.deviceId + QLatin1Char('|') + OwnDeltaPruning::exportBase(f.fileName);
}

// Needs a push with at least one file; `group` creates each push with its first file, so none is
// empty.
Instant latestOf(const std::vector<SyncFileMeta>& push) {
    Instant latest = push.front().exportedAt;
    for (const SyncFileMeta& f : push)
        latest = std::max(latest, f.exportedAt);
    return latest;
}

} // namespace sync_delta_pushes_detail

int SyncDeltaPushes::chunkNumberOf(const QString& fileName) {
    static const QRegularExpression suffix(QStringLiteral("_c(\\d+)of(\\d+)$"));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QRegularExpressionMatch m = suffix.match(base);
    if (!m.hasMatch())
        return 1;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    // A number too large for an int falls back to 1.
    return ok ? n : 1;
}

std::vector<std::vector<SyncFileMeta>> SyncDeltaPushes::group(const std::vector<SyncFileMeta>& files) {
    std::vector<std::vector<SyncFileMeta>> pushes;
    QHash<QString, std::size_t> indexOf;
    for (const SyncFileMeta& f : files) {
        const QString key = sync_delta_pushes_detail::pushKeyOf(f);
        const auto known = indexOf.constFind(key);
        if (known != indexOf.cend()) {
            pushes[*known].push_back(f);
            continue;
        }
        indexOf.insert(key, pushes.size());
        pushes.push_back({f});
    }
    for (auto& push : pushes) {
        // Compares numbers, not names: "_c2of12" comes before "_c10of12", which text order would
        // reverse.
        std::stable_sort(push.begin(), push.end(), [](const SyncFileMeta& a, const SyncFileMeta& b) {
            return chunkNumberOf(a.fileName) < chunkNumberOf(b.fileName);
        });
    }
    return pushes;
}

std::vector<SyncFileMeta> SyncDeltaPushes::newestPushFirst(const std::vector<SyncFileMeta>& files) {
    using namespace sync_delta_pushes_detail;
    std::vector<std::vector<SyncFileMeta>> pushes = group(files);
    std::stable_sort(pushes.begin(), pushes.end(),
                     [](const std::vector<SyncFileMeta>& a, const std::vector<SyncFileMeta>& b) {
                         const Instant la = latestOf(a), lb = latestOf(b);
                         if (la != lb)
                             return la > lb;
                         // Two pushes with the same latest time still get a fixed order, whatever
                         // order the listing had, as long as their bases differ.
                         return OwnDeltaPruning::exportBase(a.front().fileName) >
                                OwnDeltaPruning::exportBase(b.front().fileName);
                     });
    std::vector<SyncFileMeta> out;
    out.reserve(files.size());
    for (auto& push : pushes)
        for (auto& f : push)
            out.push_back(std::move(f));
    return out;
}

} // namespace velkaris
