#pragma once

// Hosts a page, shown unchanged, and tells the run's one backup reminder
// check when it becomes visible (the check decides when to warn).

#include "core/di/provider_container.h"
#include "shared/widgets/page_host.h"

namespace velkaris {

class BackupReminderHost : public PageHost {
    Q_OBJECT
public:
    explicit BackupReminderHost(QWidget* page, ProviderContainer* container = nullptr,
                                QWidget* parent = nullptr)
        : PageHost(page, parent), m_container(container) {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProviderContainer* m_container;
};

} // namespace velkaris
