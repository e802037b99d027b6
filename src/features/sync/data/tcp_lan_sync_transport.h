#pragma once

// The Wi-Fi transport over one TCP connection per session, encrypted with the
// key of the pairing code's secret. A host listens until its first session
// ends; failed pairing attempts and broken channels leave it listening for
// the next attempt with the same code. A client connects to the code's
// address and runs the session in the protocol's fixed order.
//
// Whichever side cancels tells the other before it hangs up, so both end
// with "cancelled"; a client read still waiting when its controller is
// cancelled ends with "cancelled" too.

#include "features/sync/data/lan_sync_transport.h"
#include "platform/dns_sd_advertiser.h"
#include "shared/utils/clock.h"

#include <QHostAddress>

#include <chrono>
#include <memory>
#include <optional>

namespace velkaris {

class LanSyncSocket;

class TcpLanSyncTransport : public LanSyncTransport {
public:
    struct Options {
        // Where the host listens: every IPv4 interface.
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        // The address the code carries; picked among the interfaces when none.
        std::optional<QString> codeHost;
        // None: the host is not announced on the network.
        std::shared_ptr<DnsSdAdvertiser> advertiser;
        std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
        std::chrono::milliseconds connectTimeout{30000};
    };

    explicit TcpLanSyncTransport(Options options);

    QCoro::Task<LanSyncSessionResult> connectClient(Callbacks local, LanQrPayload payload,
                                                    std::shared_ptr<LanSyncSessionController> controller) override;
    QCoro::Task<std::shared_ptr<LanHostHandle>> startHost(Callbacks local) override;

    // Whether a failed attempt leaves a host listening for the next one.
    static bool shouldKeepHostListening(std::exception_ptr error);

    static constexpr const char* kServiceType = "_velkaris-sync._tcp";
    // Set in the environment: hosts listen on 127.0.0.1 only, put that
    // address in their code and are never announced.
    static constexpr const char* kLoopbackVariable = "VELKARIS_LAN_SYNC_LOOPBACK";

private:
    Options m_options;
};

} // namespace velkaris
