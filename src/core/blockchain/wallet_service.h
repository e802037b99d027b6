#pragma once

// The one wallet service of the process. The identity itself (recovery
// phrase, keys and their storage) arrives with the identity screens; until
// then the service initialises without an identity.

#include <QCoroTask>

namespace velkaris {

class WalletService {
public:
    static WalletService& instance();

    // Does nothing when already initialised; never throws.
    QCoro::Task<> init();
    bool isInitialized() const { return m_initialized; }
    bool hasIdentity() const { return m_hasIdentity; }

private:
    bool m_initialized = false;
    bool m_hasIdentity = false;
};

} // namespace velkaris
