#pragma once

// A share channel whose native side is a script: each "getInitialShare" call
// takes the next scripted answer (a map, nothing, a platform error, or no
// handler at all), and `push` plays a call from the native side.

#include "core/share/missing_channel_handler_exception.h"
#include "core/share/platform_channel_exception.h"
#include "platform/share_channel.h"

#include <QElapsedTimer>

#include <deque>
#include <variant>

namespace velkaris::test {

class ScriptedShareChannel : public ShareChannel {
public:
    struct NoHandler {};
    struct PlatformError {
        QString code;
    };
    using Answer = std::variant<NoHandler, PlatformError, ChannelValue>;

    // Answers given in order; when they run out, calls go unanswered.
    std::deque<Answer> answers;
    // Milliseconds since the channel was made, one per call.
    std::vector<qint64> callTimes;
    std::function<void()> onCall;

    ScriptedShareChannel() { m_clock.start(); }

    QCoro::Task<ChannelValue> invokeMethod(QString method) override {
        callTimes.push_back(m_clock.elapsed());
        if (onCall)
            onCall();
        Answer answer = NoHandler{};
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (std::holds_alternative<NoHandler>(answer))
            throw MissingChannelHandlerException(method, channelName());
        if (auto* error = std::get_if<PlatformError>(&answer))
            throw PlatformChannelException(error->code, "scripted");
        co_return std::get<ChannelValue>(answer);
    }
    void setMethodCallHandler(Handler handler) override { m_handler = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(m_handler); }

    // A call from the native side; rethrows the handler's failure as the
    // native side would receive it.
    ChannelValue push(const QString& method, const ChannelValue& arguments) {
        return m_handler(method, arguments);
    }

private:
    Handler m_handler;
    QElapsedTimer m_clock;
};

} // namespace velkaris::test
