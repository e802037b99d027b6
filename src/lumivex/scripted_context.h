#pragma once

// A call that plays a script instead of reaching a chain, for the caller's
// tests: the statuses a real endpoint never leads to (pending without
// requests, request addresses inside texts, unknown statuses, delayed
// requests, refused contexts) come from a JSON file named by the environment
// variable LUMIVEX_SCRIPT_FILE:
//
//   {"run": "<any text>",              a new value starts again at call 0
//    "methodSupport": {"eth_call": 5},  answers of lvx_get_method_support
//    "calls": [                        one per context, in creation order;
//      {"refuse": true},               the last one repeats
//      {"steps": [status, ...]}]}      one per step; the last one repeats
//
// A status is returned as written, except that inside it the text
// "$deliveries" becomes the list of answers delivered so far (in the
// order they came in), "$context" the
// call's arguments and settings, and in a pending status's requests a
// "req_ptr" that is absent or "$ptr" becomes the request's address as a
// number, and "$ptr_text" becomes it inside a text. A status given as a JSON
// text is handed out verbatim.

#include "rpc_context.h"

namespace lumivex {

class ScriptedContext : public RpcContext {
public:
    // The script's next call, or null when the script refuses the context or
    // cannot be read.
    static ScriptedContext* create(const char* scriptPath, Call call);
    static std::optional<std::int32_t> methodSupport(const char* scriptPath, const std::string& method);

    std::string step() override;

private:
    ScriptedContext(Call call, nlohmann::ordered_json steps) : RpcContext(std::move(call)), m_steps(std::move(steps)) {}

    nlohmann::ordered_json substitute(const nlohmann::ordered_json& value) const;
    nlohmann::ordered_json deliveries() const;
    nlohmann::ordered_json contextJson() const;

    nlohmann::ordered_json m_steps;
    std::size_t m_next = 0;
    // The requests of all pending steps, in the order they were named.
    std::vector<DataRequest*> m_named;
};

} // namespace lumivex
