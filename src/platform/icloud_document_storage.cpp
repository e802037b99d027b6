#include "platform/icloud_document_storage.h"

namespace velkaris {

QCoro::Task<std::optional<bool>> AbsentICloudDocumentStorage::isAvailable() {
    co_return false;
}

} // namespace velkaris
