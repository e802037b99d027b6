// The exported C functions. Contexts come in two kinds: forwarding (the
// default) and scripted, chosen when a context is created by whether the
// environment names a script file.

#include "lumivex_api.h"

#include "forwarding_context.h"
#include "rpc_context.h"
#include "scripted_context.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

using lumivex::DataRequest;
using lumivex::ForwardingContext;
using lumivex::RpcContext;
using lumivex::ScriptedContext;

namespace {

// An empty variable counts as unset. It is read anew on each call, so a change affects the next
// context created but not existing ones.
const char* scriptPath() {
    const char* path = std::getenv("LUMIVEX_SCRIPT_FILE");
    return path != nullptr && *path != '\0' ? path : nullptr;
}

// Returns null when memory runs out, and the exported functions pass that null on to the caller.
char* heapCopy(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

// Shared by all contexts. The increment comes before the value is used, so the first delivery gets
// 1 and 0 remains the mark of a request without an answer.
std::atomic<std::uint64_t> g_deliveries{0};

// Looks the address up before casting it, so an unregistered pointer is never dereferenced. The
// cast relies on the handle having been made from an RpcContext pointer, not from one of a derived
// type.
RpcContext* live(void* ctx) { return ctx != nullptr && RpcContext::isLive(ctx) ? static_cast<RpcContext*>(ctx) : nullptr; }

} // namespace

extern "C" {

void* lvx_create_rpc_ctx(const char* method, const char* params_json, uint64_t chain_id, uint32_t flags,
                         uint32_t reserved, int32_t prover_mode) {
    // The params must be a JSON array: "[]" is accepted, while "{}" or malformed text gives no
    // context.
    if (method == nullptr || *method == '\0' || params_json == nullptr) return nullptr;
    auto params = nlohmann::ordered_json::parse(params_json, nullptr, false);
    if (params.is_discarded() || !params.is_array()) return nullptr;
    RpcContext::Call call{method, std::move(params), chain_id, flags, reserved, prover_mode};
    RpcContext* ctx = nullptr;
    // An exception must not cross the C boundary, so a failed construction becomes null, the same
    // as a script's refusal.
    try {
        if (const char* script = scriptPath()) {
            ctx = ScriptedContext::create(script, std::move(call));
        } else {
            ctx = new ForwardingContext(std::move(call));
        }
    } catch (...) {
        return nullptr;
    }
    // The other functions ignore the address until it is registered, so this has to precede
    // handing it out.
    if (ctx != nullptr) RpcContext::registerContext(ctx);
    return ctx;
}

void lvx_rpc_set_witness_keys(void* ctx, const char* keys) {
    // Null keys leave the earlier setting in place.
    if (RpcContext* c = live(ctx); c != nullptr && keys != nullptr) c->setWitnessKeys(keys);
}

void lvx_rpc_set_proxy_urls(void*, const char*, const char*) {}

void lvx_rpc_set_min_latest_block_ts(void* ctx, uint64_t unix_seconds) {
    if (RpcContext* c = live(ctx)) c->setMinLatestBlockTs(unix_seconds);
}

char* lvx_rpc_execute_json_status(void* ctx) {
    RpcContext* c = live(ctx);
    if (c == nullptr) return heapCopy(R"({"status":"error","error":"unknown context"})");
    // A throw inside a step, such as a JSON type error, reaches the caller as an error status.
    try {
        return heapCopy(c->step());
    } catch (const std::exception& e) {
        nlohmann::ordered_json status{{"status", "error"}, {"error", e.what()}};
        return heapCopy(status.dump());
    }
}

// An unknown address yields null, and deleting null does nothing. Otherwise the virtual destructor
// also takes the context's requests out of the registry.
void lvx_free_rpc_ctx(void* ctx) { delete live(ctx); }

void lvx_req_set_response(void* req, bytes_t response, uint16_t node_index) {
    DataRequest* r = RpcContext::liveRequest(req);
    if (r == nullptr) return;
    // A repeated delivery replaces the earlier one and takes a new place in the order; clearing
    // failed lets a response follow an error.
    r->answered = true;
    r->deliveredAs = ++g_deliveries;
    r->failed = false;
    r->nodeIndex = node_index;
    // Length is kept as the caller gave it, even with null data: length 5 and a null pointer
    // record 5, an empty body and dataWasNull.
    r->length = response.length;
    r->dataWasNull = response.data == nullptr;
    r->body.assign(response.data != nullptr ? reinterpret_cast<const char*>(response.data) : "",
                   response.data != nullptr ? response.length : 0);
}

void lvx_req_set_error(void* req, const char* message, uint16_t node_index) {
    DataRequest* r = RpcContext::liveRequest(req);
    if (r == nullptr) return;
    // An error counts as an answer too; otherwise the request would be reported as never answered.
    r->answered = true;
    r->deliveredAs = ++g_deliveries;
    r->failed = true;
    r->nodeIndex = node_index;
    r->error = message != nullptr ? message : "";
}

int32_t lvx_get_method_support(uint64_t, const char* method, const char*, uint32_t) {
    if (method == nullptr) return 0;
    // The script's entry wins; a method it does not list, or a script that cannot be read, falls
    // through to the forwarding answer.
    if (const char* script = scriptPath()) {
        if (auto scripted = ScriptedContext::methodSupport(script, method)) return *scripted;
    }
    return ForwardingContext::methodSupport(method);
}

void* lvx_create_prover_ctx(const char*, const char*, uint64_t, uint32_t) { return nullptr; }

char* lvx_prover_execute_json_status(void*) {
    return heapCopy(R"({"status":"error","error":"proof creation is not offered"})");
}

bytes_t lvx_prover_get_proof(void*) { return bytes_t{0, nullptr}; }

void lvx_free_prover_ctx(void*) {}

void* lvx_verify_create_ctx(bytes_t, const char*, const char*, uint64_t, const char*, uint32_t) { return nullptr; }

char* lvx_verify_execute_json_status(void*) {
    return heapCopy(R"({"status":"error","error":"proof verification is not offered"})");
}

void lvx_verify_free_ctx(void*) {}

void lvx_verify_set_min_latest_block_ts(void*, uint64_t) {}

void lvx_set_storage_config(storage_plugin_t*) {}

void lvx_set_checkpoint(uint64_t, const char*) {}

void lvx_reset_caches(void) {}

// Returns the length after the call. On a null or empty input, an overflow or failed allocation
// the buffer stays as it was, so an unchanged length tells the caller that nothing was added.
uint32_t buffer_append(buffer_t* buffer, bytes_t data) {
    if (buffer == nullptr) return 0;
    if (data.length == 0 || data.data == nullptr) return buffer->data.length;
    // Summed in 64 bits, since two 32-bit lengths could wrap round to a small number and pass the
    // checks below.
    const uint64_t needed = uint64_t{buffer->data.length} + data.length;
    if (needed > UINT32_MAX) return buffer->data.length;
    if (needed > buffer->allocated) {
        // Doubles from the present capacity, or from 64: with 64 allocated and 160 needed it goes
        // to 128, then 256.
        uint64_t capacity = buffer->allocated ? buffer->allocated : 64;
        while (capacity < needed) capacity *= 2;
        // Doubling can pass the 32-bit limit although the needed size does not; then exactly the
        // needed size is taken.
        if (capacity > UINT32_MAX) capacity = needed;
        auto* grown = static_cast<uint8_t*>(std::realloc(buffer->data.data, capacity));
        // A failed realloc leaves the old block valid, so the buffer still owns its data.
        if (grown == nullptr) return buffer->data.length;
        buffer->data.data = grown;
        buffer->allocated = static_cast<uint32_t>(capacity);
    }
    std::memcpy(buffer->data.data + buffer->data.length, data.data, data.length);
    buffer->data.length = static_cast<uint32_t>(needed);
    return buffer->data.length;
}

} // extern "C"
