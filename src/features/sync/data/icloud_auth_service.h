#pragma once

// Whether iCloud can be used at all: the platform's answer. Asked before
// iCloud is connected and before every automatic iCloud run.

#include "core/di/provider_container.h"
#include "platform/icloud_document_storage.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class ICloudAuthService {
public:
    explicit ICloudAuthService(std::shared_ptr<ICloudDocumentStorage> storage);
    // False also when the platform gives no answer.
    QCoro::Task<bool> isAvailable();

private:
    std::shared_ptr<ICloudDocumentStorage> m_storage;
};

inline const Provider<ICloudAuthService> icloudAuthServiceProvider{
    "icloudAuthServiceProvider", [](Ref& ref) {
        return std::make_shared<ICloudAuthService>(ref.watch(icloudDocumentStorageProvider));
    }};

} // namespace velkaris
