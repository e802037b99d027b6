/*
 * Opens the wallet link screen, waits for its answer and hands the reported address and signature
 * to the wallet service, which restores the identity from them.
 */
#include "features/proof/presentation/wallet_link_flow.h"

#include "core/blockchain/wallet_derivation_exception.h"
#include "core/blockchain/wallet_service.h"
#include "core/router/app_router.h"
#include "features/proof/domain/wallet_link_result.h"
#include "shared/widgets/app_snack_bar.h"

namespace velkaris {

QCoro::Task<bool> runWalletLinkFlow(QPointer<QWidget> context, ProviderContainer& container, std::int64_t chainId) {
    std::shared_ptr<AppRouter> router = container.read(appRouterProvider);
    std::shared_ptr<WalletService> wallet = container.read(walletServiceProvider);
    auto opening = router->pushForResult(QStringLiteral("/settings/identity/wallet-link?chainId=%1").arg(chainId));
    const std::any answer = co_await std::move(opening);
    // The pointer form of `any_cast` gives null instead of throwing, so an empty answer counts as
    // leaving.
    const auto* result = std::any_cast<WalletLinkResult>(&answer);
    if (!result) co_return false;
    try {
        co_await wallet->restoreFromWalletSignature(result->address, result->signature);
    } catch (const WalletDerivationException& e) {
        // `context` may have gone during the waits, hence the check.
        if (context) AppSnackBar::show(context, e.message());
        co_return false;
    }
    co_return true;
}

} // namespace velkaris
