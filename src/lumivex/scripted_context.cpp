/*
 * Plays statuses from a JSON file. Creating a context takes the next entry of the script's calls,
 * using a counter shared by the whole process, and keeps that entry's steps. Each step then copies
 * its status, fills in the placeholders and, if it is pending, creates real requests whose
 * addresses the caller can answer. Those requests are remembered so that later steps can report
 * what was delivered.
 */
#include "scripted_context.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

namespace lumivex {

namespace {

using Json = nlohmann::ordered_json;

std::mutex g_scriptMutex;
// The run value seen last, as dumped JSON; a different one sets the counter back to 0.
std::string g_run;
std::size_t g_nextCall = 0;

// Gives null JSON when the file cannot be opened or parsed or holds no object, so callers need
// only test for an object. The file is read on every call.
Json readScript(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Json();
    std::stringstream text;
    text << in.rdbuf();
    Json script = Json::parse(text.str(), nullptr, false);
    return script.is_object() ? script : Json();
}

} // namespace

ScriptedContext* ScriptedContext::create(const char* scriptPath, Call call) {
    const Json script = readScript(scriptPath);
    if (!script.is_object()) return nullptr;
    const Json calls = script.value("calls", Json::array());
    if (!calls.is_array() || calls.empty()) return nullptr;
    std::size_t index = 0;
    {
        // Comparing the run and taking an index happen under one lock, so two threads creating
        // contexts do not get the same turn.
        std::lock_guard lock(g_scriptMutex);
        const std::string run = script.value("run", Json("")).dump();
        if (run != g_run) {
            g_run = run;
            g_nextCall = 0;
        }
        // With two calls in the script, successive contexts get entries 0, 1, 1. A refused entry
        // uses up its turn as well.
        index = std::min(g_nextCall++, calls.size() - 1);
    }
    const Json& entry = calls[index];
    if (!entry.is_object() || entry.value("refuse", false)) return nullptr;
    Json steps = entry.value("steps", Json::array());
    if (!steps.is_array() || steps.empty()) return nullptr;
    return new ScriptedContext(std::move(call), std::move(steps));
}

// Leaves the call counter alone, so asking about support does not shift which entry the next
// context gets.
std::optional<std::int32_t> ScriptedContext::methodSupport(const char* scriptPath, const std::string& method) {
    const Json script = readScript(scriptPath);
    if (!script.is_object()) return std::nullopt;
    const Json support = script.value("methodSupport", Json::object());
    if (!support.is_object() || !support.contains(method) || !support[method].is_number_integer()) return std::nullopt;
    return support[method].get<std::int32_t>();
}

// Lists answered requests by delivery, while "request" is the position in which each was named: if
// the second is answered first, the list reads 1, 0. A request answered twice appears once, with
// its latest answer.
Json ScriptedContext::deliveries() const {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < m_named.size(); ++i) {
        if (m_named[i]->answered) order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [this](std::size_t a, std::size_t b) { return m_named[a]->deliveredAs < m_named[b]->deliveredAs; });
    Json list = Json::array();
    for (const std::size_t i : order) {
        const DataRequest* r = m_named[i];
        Json item{{"request", i}, {"kind", r->failed ? "error" : "response"}, {"nodeIndex", r->nodeIndex}};
        if (r->failed) {
            item["error"] = r->error;
        } else {
            item["length"] = r->length;
            item["dataWasNull"] = r->dataWasNull;
            item["body"] = r->body;
        }
        list.push_back(std::move(item));
    }
    return list;
}

Json ScriptedContext::contextJson() const {
    const Call& c = call();
    return Json{
        {"method", c.method},
        {"params", c.params},
        {"chainId", c.chainId},
        {"flags", c.flags},
        {"reserved", c.reserved},
        {"proverMode", c.proverMode},
        {"witnessKeys", witnessKeys() ? Json(*witnessKeys()) : Json()},
        {"minLatestBlockTs", minLatestBlockTs()},
    };
}

// Walks arrays and objects recursively and replaces only values that are exactly a placeholder; a
// longer text containing one stays as it is, and so do object keys.
Json ScriptedContext::substitute(const Json& value) const {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "$deliveries") return deliveries();
        if (text == "$context") return contextJson();
        return value;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) out.push_back(substitute(item));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.items()) out[key] = substitute(item);
        return out;
    }
    return value;
}

std::string ScriptedContext::step() {
    // The index stops at the last step, which then repeats.
    const Json& raw = m_steps[std::min(m_next++, m_steps.size() - 1)];
    if (raw.is_string()) return raw.get<std::string>();
    // Works on a copy, so m_steps keeps its placeholders and a repeated pending step creates new
    // requests each time.
    Json status = substitute(raw);
    if (status.is_object() && status.value("status", Json()) == "pending" && status.contains("requests") &&
        status["requests"].is_array()) {
        for (Json& request : status["requests"]) {
            if (!request.is_object()) continue;
            const Json ptr = request.value("req_ptr", Json("$ptr"));
            // Any other req_ptr, such as a fixed number, is passed on as written and no request is
            // created for it.
            if (ptr != "$ptr" && ptr != "$ptr_text") continue;
            DataRequest* made = newRequest();
            m_named.push_back(made);
            request["req_ptr"] = ptr == "$ptr" ? Json(handleOf(made))
                                               : Json("request@" + std::to_string(handleOf(made)) + "#");
        }
    }
    return statusText(status);
}

} // namespace lumivex
