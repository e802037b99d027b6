#pragma once

// Hosts the page under which the backup reminder appears. The reminder itself
// comes with the backup screens; the page is shown unchanged.

#include "shared/widgets/page_host.h"

namespace velkaris {

class BackupReminderHost : public PageHost {
    Q_OBJECT
public:
    using PageHost::PageHost;
};

} // namespace velkaris
