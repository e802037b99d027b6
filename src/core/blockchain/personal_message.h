#pragma once

#include <QByteArray>

namespace velkaris {

// The personal-message form that wallets sign: the byte 0x19,
// "Ethereum Signed Message:", a line feed, the message length in decimal and
// the message, so a signed message can never pass for a transaction.
class PersonalMessage {
public:
    static QByteArray hash(const QByteArray& message);
};

} // namespace velkaris
