#pragma once

// The one-line label of an entry in lists: private entries read "Private
// entry" while the session is locked; otherwise the title, else the first line
// of the content, else an ellipsis.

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
};

} // namespace velkaris
