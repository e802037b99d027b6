#include "core/blockchain/wallet_service.h"

namespace velkaris {

WalletService& WalletService::instance() {
    static WalletService service;
    return service;
}

QCoro::Task<> WalletService::init() {
    if (m_initialized) co_return;
    m_initialized = true;
    m_hasIdentity = false;
}

} // namespace velkaris
