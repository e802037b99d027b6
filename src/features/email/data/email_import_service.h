#pragma once

// What other screens ask of the e-mail import: closing a queued e-mail once
// its capture has been saved. The inbox itself is not built yet, so there is
// no pending list to remove from and the call does nothing.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QString>

namespace velkaris {

class EmailImportService {
public:
    virtual ~EmailImportService() = default;

    // Marks the message processed and removes it from the pending list.
    virtual QCoro::Task<> dismissPending(QString messageId) {
        Q_UNUSED(messageId);
        co_return;
    }
};

inline const Provider<EmailImportService> emailImportServiceProvider{
    "emailImportServiceProvider", [](Ref&) { return std::make_shared<EmailImportService>(); }};

} // namespace velkaris
