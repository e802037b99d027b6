/*
 * Answers a call in two steps. The first turns it into a pending status with up to three requests,
 * held as pointers in the context while the caller fills them in. The second reads them in a fixed
 * order, chain id, then block age, then the call itself, and the first check to fail decides the
 * status. The outcome is kept, so later steps repeat it.
 */
#include "forwarding_context.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace lumivex {

namespace {

using Json = nlohmann::ordered_json;

// Every server but the first is excluded: the first is the endpoint the
// profile names, the ones after it are public defaults that a forwarded read
// must never reach.
constexpr std::int64_t kOnlyFirstServer = ~std::int64_t{1};

// Decides both what a context forwards and what is reported as supported. A name absent here, such
// as eth_sendRawTransaction, gets an error status before any request is made.
constexpr std::array kForwardedMethods = {
    "eth_blockNumber",      "eth_call",
    "eth_chainId",          "eth_estimateGas",
    "eth_feeHistory",       "eth_gasPrice",
    "eth_getBalance",       "eth_getBlockByHash",
    "eth_getBlockByNumber", "eth_getCode",
    "eth_getLogs",          "eth_getProof",
    "eth_getStorageAt",     "eth_getTransactionByHash",
    "eth_getTransactionCount", "eth_getTransactionReceipt",
    "eth_maxPriorityFeePerGas",
};

// Takes an unsigned JSON number or a hex text with its 0x prefix: "0x1a" gives 26, while "0x",
// "26" and negative numbers give nothing.
std::optional<std::uint64_t> parseQuantity(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    std::uint64_t out = 0;
    const auto* begin = text.data() + 2;
    const auto* end = text.data() + text.size();
    // from_chars knows no 0x prefix, so parsing starts after it. It must also stop exactly at the
    // end: "0x1g" stops early and is refused, and a value above 64 bits reports an error instead
    // of wrapping.
    const auto result = std::from_chars(begin, end, out, 16);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return out;
}

Json errorStatus(const std::string& message) { return Json{{"status", "error"}, {"error", message}}; }

// The JSON-RPC answer a request received, or the reason there is none.
struct Answer {
    Json response;
    std::string failure;
};

// An empty failure means the response is a JSON object; callers test it before they touch the
// response. Whether an answer came is checked first, because failed and body still hold their
// defaults until then.
Answer answerOf(const DataRequest* request, const char* what) {
    if (!request->answered) return {Json(), std::string(what) + " request was not answered"};
    if (request->failed) return {Json(), std::string(what) + " request failed: " + request->error};
    // The false argument turns parse exceptions off, so a malformed body comes back as a discarded
    // value.
    Json parsed = Json::parse(request->body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return {Json(), std::string(what) + " answer is not a JSON-RPC response"};
    }
    return {std::move(parsed), std::string()};
}

// Code -32000 with message "busy" gives "RPC error -32000: busy". A part that is missing or of the
// wrong type is left out, and an error that is no object is dumped as JSON.
std::string rpcErrorText(const Json& error) {
    if (!error.is_object()) return error.dump();
    std::string text = "RPC error";
    if (error.contains("code") && error["code"].is_number_integer()) {
        text += " " + std::to_string(error["code"].get<std::int64_t>());
    }
    if (error.contains("message") && error["message"].is_string()) text += ": " + error["message"].get<std::string>();
    return text;
}

bool isRevert(const Json& error) {
    if (!error.is_object()) return false;
    if (error.contains("code") && error["code"].is_number_integer() && error["code"].get<std::int64_t>() == 3) {
        return true;
    }
    // rfind from position 0 can match only at the start, so a message that merely mentions the
    // words later on is not a revert.
    return error.contains("message") && error["message"].is_string() &&
           error["message"].get<std::string>().rfind("execution reverted", 0) == 0;
}

} // namespace

bool ForwardingContext::forwards(const std::string& method) {
    for (const char* m : kForwardedMethods) {
        if (method == m) return true;
    }
    return false;
}

std::int32_t ForwardingContext::methodSupport(const std::string& method) {
    // Tested first because eth_chainId is also in the forwarded list and would otherwise be
    // reported as 2.
    if (method == "eth_chainId") return 4;
    return forwards(method) ? 2 : 3;
}

Json ForwardingContext::requestFor(const DataRequest* request, const std::string& method, const Json& params,
                                   int id) const {
    // The request's address goes out as a number, which the caller hands back to deliver the
    // answer. The exclude mask has every bit set but the lowest, so it is written as -2.
    return Json{
        {"req_ptr", handleOf(request)},
        {"url", ""},
        {"method", "post"},
        {"encoding", "json"},
        {"type", "eth_rpc"},
        {"exclude_mask", kOnlyFirstServer},
        {"chain_id", call().chainId},
        {"payload", Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}},
    };
}

Json ForwardingContext::firstStep() {
    const Call& c = call();
    if (!forwards(c.method)) return errorStatus("method not supported: " + c.method);
    Json list = Json::array();
    // Ids follow the order of the list: an eth_call with a time limit sends the call as 1, the
    // chain id as 2 and the block as 3.
    int id = 1;
    // For eth_chainId the check below already fetches the answer. The call request stays null,
    // which finalStatus takes as the sign to reuse the chain id's response.
    if (c.method != "eth_chainId") {
        m_callRequest = newRequest();
        list.push_back(requestFor(m_callRequest, c.method, c.params, id++));
    }
    m_chainIdRequest = newRequest();
    list.push_back(requestFor(m_chainIdRequest, "eth_chainId", Json::array(), id++));
    // Zero means no limit. The limit has to be set before the first step, since the block is
    // requested only here.
    if (minLatestBlockTs() > 0) {
        m_blockRequest = newRequest();
        list.push_back(requestFor(m_blockRequest, "eth_getBlockByNumber", Json::array({"latest", false}), id++));
    }
    return Json{{"status", "pending"}, {"requests", std::move(list)}};
}

Json ForwardingContext::finalStatus() const {
    const Answer chain = answerOf(m_chainIdRequest, "eth_chainId");
    if (!chain.failure.empty()) return errorStatus(chain.failure);
    if (chain.response.contains("error")) return errorStatus("eth_chainId: " + rpcErrorText(chain.response["error"]));
    const auto served = parseQuantity(chain.response.value("result", Json()));
    if (!served) return errorStatus("eth_chainId answer is not a quantity");
    // Compared as numbers, so "0x1" and "0x01" name the same chain. This comes before the call's
    // answer is read, so a result from another chain is never handed out.
    if (*served != call().chainId) {
        return errorStatus("chain id mismatch: the endpoint serves chain " + std::to_string(*served) +
                           ", expected chain " + std::to_string(call().chainId));
    }
    if (m_blockRequest != nullptr) {
        const Answer block = answerOf(m_blockRequest, "latest block");
        if (!block.failure.empty()) return errorStatus(block.failure);
        const Json result = block.response.value("result", Json());
        // value() throws on anything but an object, and the result may be null, hence the test
        // before the timestamp is read.
        const auto timestamp = result.is_object() ? parseQuantity(result.value("timestamp", Json())) : std::nullopt;
        if (!timestamp) return errorStatus("cannot verify freshness of latest block: no timestamp");
        // A block exactly at the limit passes: with a limit of 1000, 1000 is accepted and 999
        // refused.
        if (*timestamp < minLatestBlockTs()) {
            return errorStatus("proof for latest too old: latest block at " + std::to_string(*timestamp) +
                               " is before " + std::to_string(minLatestBlockTs()));
        }
    }
    // The result is known to exist here because it was parsed above; it is returned as the
    // endpoint wrote it.
    if (m_callRequest == nullptr) return Json{{"status", "success"}, {"result", chain.response["result"]}};

    const Answer answer = answerOf(m_callRequest, call().method.c_str());
    if (!answer.failure.empty()) return errorStatus(answer.failure);
    if (answer.response.contains("error")) {
        const Json& error = answer.response["error"];
        if (isRevert(error)) {
            Json status{{"status", "revert"}};
            const Json data = error.value("data", Json());
            // A revert without data text still carries "0x", so the field is a string in every
            // revert status.
            status["data"] = data.is_string() ? data.get<std::string>() : std::string("0x");
            return status;
        }
        return errorStatus(rpcErrorText(error));
    }
    // Only the key's presence counts: a null result, as for a receipt not yet known, is a success.
    if (!answer.response.contains("result")) return errorStatus(call().method + " answer carries no result");
    return Json{{"status", "success"}, {"result", answer.response["result"]}};
}

std::string ForwardingContext::step() {
    const int index = m_steps++;
    if (index == 0) {
        Json first = firstStep();
        // An error in the first step is final at once; a pending status leaves m_final empty so
        // that the next step evaluates the answers.
        if (first["status"] != "pending") m_final = first;
        return statusText(first);
    }
    // Runs once. A request still unanswered at this point becomes a lasting error, so the caller
    // delivers every answer before the second step.
    if (!m_final) m_final = finalStatus();
    return statusText(*m_final);
}

} // namespace lumivex
