#pragma once

// The one-line label of an entry in lists: private entries read "Private
// entry" while the session is locked; otherwise the title, else the first line
// of the content, else an ellipsis. While locked, a private entry shows none
// of its own tags either, only the private tag that explains the lock.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

class PrivateEntryLabels {
    Q_DECLARE_TR_FUNCTIONS(velkaris::PrivateEntryLabels)
public:
    static QString preview(const QString& content, const QStringList& tags, const std::optional<QString>& title,
                           bool unlocked);
    static QString privateEntryText();
    // Whether a row with these tags shows the locked label in place of its texts.
    static bool isLocked(const QStringList& tags, bool unlocked);
    // The tags a row shows: all, or only the private ones while it is locked.
    static QStringList shownTags(const QStringList& tags, bool unlocked);
    // The private tags among `tags`, in their order.
    static QStringList privateTagsOf(const QStringList& tags);
};

} // namespace velkaris
