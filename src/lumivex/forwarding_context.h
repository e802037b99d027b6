#pragma once

// A call answered by forwarding it to the caller's execution endpoint. The
// first step asks, all at once, for the call itself, the endpoint's chain id
// and (when a least latest-block time is set) the latest block; the second
// step checks the chain id and the block's age and gives the call's answer.
// Nothing is proven: the answer is the endpoint's.

#include "rpc_context.h"

namespace lumivex {

class ForwardingContext : public RpcContext {
public:
    explicit ForwardingContext(Call call) : RpcContext(std::move(call)) {}

    std::string step() override;

    // The methods this context forwards (reads of chain state only).
    static bool forwards(const std::string& method);
    // How a method is supported: forwarded reads are unproofable, the chain id
    // is answered from the context's own, anything else is not supported.
    static std::int32_t methodSupport(const std::string& method);

private:
    nlohmann::ordered_json firstStep();
    nlohmann::ordered_json finalStatus() const;
    nlohmann::ordered_json requestFor(const DataRequest* request, const std::string& method,
                                      const nlohmann::ordered_json& params, int id) const;

    int m_steps = 0;
    DataRequest* m_callRequest = nullptr;
    DataRequest* m_chainIdRequest = nullptr;
    DataRequest* m_blockRequest = nullptr;
    std::optional<nlohmann::ordered_json> m_final;
};

} // namespace lumivex
