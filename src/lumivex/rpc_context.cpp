/*
 * Keeps process-wide sets of live context and request addresses, so that a pointer from the C
 * caller can be looked up before use; one mutex guards both.
 */
#include "rpc_context.h"

#include <mutex>
#include <set>

namespace lumivex {

namespace {
// The library may be called from more than one thread of its caller.
std::mutex g_mutex;
std::set<const void*> g_contexts;
std::set<const void*> g_requests;
} // namespace

// Unregisters the requests while m_requests still owns them; the members are destroyed after this
// body.
RpcContext::~RpcContext() {
    std::lock_guard lock(g_mutex);
    g_contexts.erase(this);
    for (const auto& request : m_requests) g_requests.erase(request.get());
}

void RpcContext::registerContext(RpcContext* context) {
    std::lock_guard lock(g_mutex);
    g_contexts.insert(context);
}

DataRequest* RpcContext::newRequest() {
    auto request = std::make_unique<DataRequest>();
    DataRequest* raw = request.get();
    // The vector may move its pointers as it grows, but the request's own address stays fixed.
    m_requests.push_back(std::move(request));
    std::lock_guard lock(g_mutex);
    g_requests.insert(raw);
    return raw;
}

DataRequest* RpcContext::liveRequest(void* address) {
    std::lock_guard lock(g_mutex);
    return g_requests.count(address) ? static_cast<DataRequest*>(address) : nullptr;
}

bool RpcContext::isLive(void* context) {
    std::lock_guard lock(g_mutex);
    return g_contexts.count(context) > 0;
}

} // namespace lumivex
