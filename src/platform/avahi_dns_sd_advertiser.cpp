/*
 * Announces a service through the Avahi daemon for as long as the returned registration lives. The
 * constructor fills in the announcement, creates the client and then starts a poll thread; the
 * state callback publishes the service once the daemon is running. Destruction stops the thread
 * before it releases anything the callback uses.
 */
#include "platform/avahi_dns_sd_advertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <stdexcept>
#include <string>

namespace velkaris {

namespace {

// Avahi holds a pointer to this as callback data, so it must keep its address and outlive the
// client.
struct Announcement {
    std::string name;
    std::string type;
    quint16 port = 0;
    AvahiEntryGroup* group = nullptr;
};

// Runs on Avahi's poll thread (and once inside avahi_client_new): publishes
// once the daemon is ready. A name clash or a daemon that goes away ends the
// announcement silently.
void onClientState(AvahiClient* client, AvahiClientState state, void* data) {
    auto* a = static_cast<Announcement*>(data);
    // The running state can be reported again; an existing group means the service was already
    // handled.
    if (state != AVAHI_CLIENT_S_RUNNING || a->group)
        return;
    a->group = avahi_entry_group_new(client, nullptr, nullptr);
    if (!a->group)
        return;
    // Adding only fills the group, and commit publishes it. If either fails, the group is emptied
    // but kept, so no further attempt follows.
    if (avahi_entry_group_add_service(a->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                      a->name.c_str(), a->type.c_str(), nullptr, nullptr, a->port, nullptr) < 0 ||
        avahi_entry_group_commit(a->group) < 0)
        avahi_entry_group_reset(a->group);
}

class AvahiRegistration : public DnsSdAdvertiser::Registration {
public:
    AvahiRegistration(const QString& name, const QString& type, quint16 port) {
        // Filled before the client exists, because the callback may already read it inside
        // avahi_client_new.
        m_announcement.name = name.toStdString();
        m_announcement.type = type.toStdString();
        m_announcement.port = port;
        m_poll = avahi_threaded_poll_new();
        if (!m_poll)
            throw std::runtime_error("avahi poll unavailable");
        int error = 0;
        m_client = avahi_client_new(avahi_threaded_poll_get(m_poll), AvahiClientFlags(0), &onClientState,
                                    &m_announcement, &error);
        // A throwing constructor runs no destructor, so each failure path frees what was made so
        // far.
        if (!m_client) {
            avahi_threaded_poll_free(m_poll);
            throw std::runtime_error(avahi_strerror(error));
        }
        if (avahi_threaded_poll_start(m_poll) < 0) {
            avahi_client_free(m_client);
            avahi_threaded_poll_free(m_poll);
            throw std::runtime_error("avahi poll did not start");
        }
    }
    ~AvahiRegistration() override {
        // Stopping first ensures that no callback runs while the client is freed; the poll goes
        // last because the client was built on it.
        avahi_threaded_poll_stop(m_poll);
        // Freeing the client withdraws its entry group.
        avahi_client_free(m_client);
        avahi_threaded_poll_free(m_poll);
    }

private:
    Announcement m_announcement;
    AvahiThreadedPoll* m_poll = nullptr;
    AvahiClient* m_client = nullptr;
};

} // namespace

// Throws std::runtime_error when the poll or the client cannot be set up.
std::unique_ptr<DnsSdAdvertiser::Registration> AvahiDnsSdAdvertiser::advertise(const QString& name,
                                                                               const QString& type, quint16 port) {
    return std::make_unique<AvahiRegistration>(name, type, port);
}

std::shared_ptr<DnsSdAdvertiser> makeSystemDnsSdAdvertiser() { return std::make_shared<AvahiDnsSdAdvertiser>(); }

} // namespace velkaris
