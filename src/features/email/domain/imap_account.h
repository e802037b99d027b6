#pragma once

// The mailbox account a password belongs to: server, port and user name, as
// the check uses them (host and user name trimmed). A password saved for one
// account is never sent to another: a mistyped server would receive it.

#include <QString>

namespace velkaris {

struct ImapAccount {
    QString host;
    int port = 0;
    QString username;

    // One line per part; a line feed cannot occur in a trimmed single-line
    // field, so two different accounts never give the same text.
    QString identity() const {
        return host.toLower() + QLatin1Char('\n') + QString::number(port) + QLatin1Char('\n') + username;
    }

    bool operator==(const ImapAccount&) const = default;
};

} // namespace velkaris
