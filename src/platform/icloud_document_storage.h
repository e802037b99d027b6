#pragma once

// The operating system's iCloud document storage. Only its availability is
// asked for here; a platform without iCloud answers false.

#include "core/di/provider_container.h"

#include <QCoroTask>

#include <optional>

namespace velkaris {

class ICloudDocumentStorage {
public:
    virtual ~ICloudDocumentStorage() = default;
    // Whether iCloud documents can be used now; none when the platform gave
    // no answer (callers count that as false).
    virtual QCoro::Task<std::optional<bool>> isAvailable() = 0;
};

// Linux and every other platform without iCloud.
class AbsentICloudDocumentStorage : public ICloudDocumentStorage {
public:
    QCoro::Task<std::optional<bool>> isAvailable() override;
};

inline const Provider<ICloudDocumentStorage> icloudDocumentStorageProvider{
    "icloudDocumentStorageProvider", [](Ref&) -> std::shared_ptr<ICloudDocumentStorage> {
        return std::make_shared<AbsentICloudDocumentStorage>();
    }};

} // namespace velkaris
