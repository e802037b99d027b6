#pragma once

// What a device holds, note by note, in a form two devices can be compared
// by: every display row's texts, its tags (sorted) and its files (name, kind,
// size and a hash of the stored bytes), keyed by uuid. Also makers of real
// pictures and plain files that go in the way the capture screen adds them.

#include "core/tags/tag_utils.h"
#include "sync_device_fixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>

#include <map>
#include <ostream>
#include <random>

namespace velkaris::test {

struct NoteSnapshot {
    std::optional<QString> title;
    QString content;
    QStringList tags;
    QStringList files;
    bool operator==(const NoteSnapshot&) const = default;
};

inline void PrintTo(const NoteSnapshot& n, std::ostream* os) {
    *os << "{" << n.title.value_or(QStringLiteral("<none>")).toStdString() << " | "
        << n.content.left(40).toStdString() << " | " << n.tags.join(QLatin1Char(',')).toStdString() << " | "
        << n.files.join(QLatin1Char(',')).toStdString() << "}";
}

using NotesByUuid = std::map<QString, NoteSnapshot>;

inline void PrintTo(const NotesByUuid& notes, std::ostream* os) {
    for (const auto& [uuid, note] : notes) {
        *os << "\n  " << uuid.left(8).toStdString() << " ";
        PrintTo(note, os);
    }
}

inline NotesByUuid notesOf(SyncTestDevice& d) {
    NotesByUuid out;
    for (const EntryWithTags& row : syncWait(d.entries->getAllEntriesWithTags())) {
        NoteSnapshot n;
        n.title = row.entry.title;
        n.content = row.entry.content;
        n.tags = TagUtils::normalizeAll(row.tags);
        n.tags.sort();
        for (const Attachment& a : syncWait(d.entries->getAttachments(row.entry.id))) {
            QFile file(d.storage->resolve(a.relativePath));
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            n.files << QStringLiteral("%1|%2|%3|%4")
                           .arg(a.fileName, a.kind)
                           .arg(a.sizeBytes)
                           .arg(QString::fromLatin1(
                               QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(12)));
        }
        n.files.sort();
        out[row.entry.uuid.value_or(QStringLiteral("#") + QString::number(row.entry.id))] = n;
    }
    return out;
}

// A PNG of noise: it stays about side * side * 3 bytes once stored as WebP.
inline QByteArray noisePng(int side, std::uint32_t seed) {
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, rng() | 0xff000000u);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Stores a file as the capture screen does (pictures become WebP) and adds
// its row to the entry, which moves the entry's change time on.
inline StoredFile attachFile(SyncTestDevice& d, std::int64_t entryId, const QString& displayName,
                             const QByteArray& bytes) {
    const QString source = d.dir.file(QStringLiteral("incoming-") + displayName);
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
    file.close();
    const StoredFile stored = syncWait(d.storage->importFile(source, displayName));
    syncWait(d.entries->insertAttachment(entryId, stored.fileName, stored.kind, stored.mimeType,
                                         stored.relativePath, stored.sizeBytes));
    QFile::remove(source);
    return stored;
}

} // namespace velkaris::test
