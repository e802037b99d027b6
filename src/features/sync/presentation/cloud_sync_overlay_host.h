#pragma once

// Hosts the page under the cloud-sync overlay. The cloud-sync interface state
// never carries a value on this system, so the host adds nothing visible.

#include "shared/widgets/page_host.h"

namespace velkaris {

class CloudSyncOverlayHost : public PageHost {
    Q_OBJECT
public:
    using PageHost::PageHost;
};

} // namespace velkaris
