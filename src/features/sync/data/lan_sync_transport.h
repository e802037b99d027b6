#pragma once

// A direct sync between two devices on one local network: one hosts and
// shows a pairing code, the other scans it and connects. Both sides exchange
// their entry catalogs, each prepares through the sync engine the delta files
// the other lacks, the files asked for are sent both ways, and the session
// gives back what it received; merging that is the sync engine's work.
//
// The provider holds the TCP transport (TcpLanSyncTransport).

#include "core/di/provider_container.h"
#include "features/sync/data/lan_host_handle.h"
#include "features/sync/domain/entry_catalog.h"
#include "features/sync/domain/lan_host_prepared_outbound.h"
#include "features/sync/domain/lan_qr_payload.h"
#include "features/sync/domain/lan_sync_progress.h"
#include "features/sync/domain/lan_sync_session_controller.h"
#include "features/sync/domain/lan_sync_session_result.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace velkaris {

class LanSyncTransport {
public:
    // This device's side of a session, the same for host and client.
    struct Callbacks {
        std::function<QCoro::Task<EntryCatalog>()> loadLocalCatalog;
        QString deviceId;
        QString deviceLabel;
        // Whether a delta file of this name and hash was merged here before.
        std::function<QCoro::Task<bool>(QString fileName, QString sha256)> isFileProcessed;
        std::function<void(const LanSyncProgress&)> onProgress;
        // The encrypted delta files of the entries with these fingerprints.
        // `session` aborts when the session ends before the files are ready
        // (a cancel on either side, a lost connection): the preparation may
        // stop there, and whatever it still makes is dropped. On a client it
        // is the caller's controller; a host makes one per connection.
        std::function<QCoro::Task<LanHostPreparedOutbound>(QSet<QString> fingerprints,
                                                           std::shared_ptr<LanSyncSessionController> session)>
            prepareOutbound;
    };

    virtual ~LanSyncTransport() = default;

    // One client session with the host of `payload`. Fails with
    // LanSyncException: "session_expired", "connect_timeout" (30 s),
    // "connect_failed", "cancelled" (the controller was cancelled or closed)
    // or a protocol code.
    virtual QCoro::Task<LanSyncSessionResult>
    connectClient(Callbacks local, LanQrPayload payload,
                  std::shared_ptr<LanSyncSessionController> controller) = 0;
    // Starts listening and returns at once; the handle's pairing code expires
    // 300 s later and its result settles with the first peer session.
    virtual QCoro::Task<std::shared_ptr<LanHostHandle>> startHost(Callbacks local) = 0;
};

// The transport of a sync service built without one (tests of other media):
// every session fails with "connect_failed".
class UnavailableLanSyncTransport : public LanSyncTransport {
public:
    QCoro::Task<LanSyncSessionResult>
    connectClient(Callbacks local, LanQrPayload payload,
                  std::shared_ptr<LanSyncSessionController> controller) override;
    QCoro::Task<std::shared_ptr<LanHostHandle>> startHost(Callbacks local) override;
};

// The TCP transport, announcing its hosts through the system's DNS-SD.
std::shared_ptr<LanSyncTransport> makeLanSyncTransport(Ref& ref);

inline const Provider<LanSyncTransport> lanSyncTransportProvider{
    "lanSyncTransportProvider", [](Ref& ref) -> std::shared_ptr<LanSyncTransport> { return makeLanSyncTransport(ref); }};

} // namespace velkaris
