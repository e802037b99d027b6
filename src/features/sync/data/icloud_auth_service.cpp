/*
 * Asks the document storage and turns its optional answer into a plain yes or no, an empty one
 * counting as no.
 */
#include "features/sync/data/icloud_auth_service.h"

namespace velkaris {

ICloudAuthService::ICloudAuthService(std::shared_ptr<ICloudDocumentStorage> storage) : m_storage(std::move(storage)) {}

QCoro::Task<bool> ICloudAuthService::isAvailable() {
    auto asking = m_storage->isAvailable();
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer.value_or(false);
}

} // namespace velkaris
