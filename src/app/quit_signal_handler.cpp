/*
 * Carries a signal out of handler context into Qt's event loop through a process-wide socket pair.
 * The constructor makes the pair and its notifier before it installs the handlers, so the handler
 * has somewhere to write; the destructor puts the earlier actions back before it closes the pair.
 */
#include "app/quit_signal_handler.h"

#include "core/debug/velkaris_log.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velkaris {

namespace quit_signal_detail {

// The write end is all the signal handler touches.
int g_pipe[2] = {-1, -1};
constexpr std::array<int, 3> kQuitSignals{SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];

extern "C" void onQuitSignal(int signal) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    // A second signal while quitting takes its default course.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    errno = saved;
}

} // namespace quit_signal_detail

QuitSignalHandler::QuitSignalHandler(QObject* parent) : QObject(parent) {
    using namespace quit_signal_detail;
    // The read end doubles as the installed mark; the destructor resets it to -1, so another
    // instance may follow.
    if (g_pipe[0] != -1)
        throw std::logic_error("only one quit signal handler may be installed");
    // Non-blocking on both ends: the handler cannot hang on a full buffer, and the read loop stops
    // once the pair is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        throw std::runtime_error("the quit signal channel could not be made");
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // One activation may cover several signals: SIGTERM then SIGINT leaves bytes 15 and 2,
        // emits twice and ends with m_lastSignal at 2.
        while (::read(quit_signal_detail::g_pipe[0], &byte, 1) == 1) {
            m_lastSignal = byte;
            VelkarisLog::i(
                QStringLiteral("App"),
                QStringLiteral("Signal %1 received; quitting as when the window closes").arg(int(byte)));
            Q_EMIT quitRequested(byte);
        }
    });
    for (size_t i = 0; i < kQuitSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kQuitSignals[i], &action, &g_previous[i]);
    }
}

QuitSignalHandler::~QuitSignalHandler() {
    using namespace quit_signal_detail;
    for (size_t i = 0; i < kQuitSignals.size(); ++i)
        ::sigaction(kQuitSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace velkaris
