#pragma once

// The state of one verified call between its creation and its release. The
// two kinds of context (forwarding and scripted) differ only in the statuses
// they hand out step by step.

#include "data_request.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivex {

class RpcContext {
public:
    struct Call {
        std::string method;
        nlohmann::ordered_json params;
        std::uint64_t chainId = 0;
        std::uint32_t flags = 0;
        std::uint32_t reserved = 0;
        std::int32_t proverMode = 0;
    };

    explicit RpcContext(Call call) : m_call(std::move(call)) {}
    virtual ~RpcContext();
    RpcContext(const RpcContext&) = delete;
    RpcContext& operator=(const RpcContext&) = delete;

    // The next status as JSON text.
    virtual std::string step() = 0;

    void setWitnessKeys(std::string keys) { m_witnessKeys = std::move(keys); }
    void setMinLatestBlockTs(std::uint64_t seconds) { m_minLatestBlockTs = seconds; }

    const Call& call() const { return m_call; }
    const std::optional<std::string>& witnessKeys() const { return m_witnessKeys; }
    std::uint64_t minLatestBlockTs() const { return m_minLatestBlockTs; }

    // Whether `address` is a request of a live context; answers to anything
    // else are ignored rather than written through an unknown pointer.
    static DataRequest* liveRequest(void* address);
    static bool isLive(void* context);

    // Builds the request list of a pending status.
    static std::string statusText(const nlohmann::ordered_json& status) { return status.dump(); }

protected:
    // A request owned by this context until the context is released.
    DataRequest* newRequest();
    // The address as the pending status names it.
    static std::uint64_t handleOf(const DataRequest* request) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(request));
    }
    const std::vector<std::unique_ptr<DataRequest>>& requests() const { return m_requests; }

private:
    Call m_call;
    std::optional<std::string> m_witnessKeys;
    std::uint64_t m_minLatestBlockTs = 0;
    std::vector<std::unique_ptr<DataRequest>> m_requests;

public:
    static void registerContext(RpcContext* context);
};

} // namespace lumivex
