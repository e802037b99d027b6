/*
 * Runs a chain of child processes that make up a desktop, then reads a program's windows over
 * D-Bus and sends it input through xdotool. start() must succeed first: it gathers the display
 * number and the bus addresses that addTo() hands to the program under test. From then on a
 * process id is turned into a bus name, the element tree behind that name is walked afresh for
 * each look, and the screen positions found there are what click() aims at. Calls block the
 * calling thread, and the waiting methods poll, handling events in between.
 */
#include "desktop_session.h"

#include "support/test_support.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <map>

namespace velkaris::test {

namespace desktop_session_detail {

// Run by its full path because it is not a command on PATH; missingTools() checks this same path.
constexpr auto kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr auto kRootPath = "/org/a11y/atspi/accessible/root";
constexpr auto kAccessible = "org.a11y.atspi.Accessible";
// Bits of the first state word that mark an element as shown and as
// enabled (the accessibility toolkit's state numbering).
constexpr int kShowingBit = 25;
// Numbers count from the lowest bit: bit 8 is tested with the mask 1 << 8 = 256, bit 25 with 1 <<
// 25 = 0x02000000.
constexpr int kEnabledBit = 8;
// One element's answers never take long; a stuck program must not stall the test.
constexpr int kCallTimeoutMs = 5000;

// A session bus of our own that offers no services to start: the programs
// on it find no secret service and keep their keys in files.
constexpr auto kBusConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Reads the first line a child prints, leaving `line` untouched on failure. Bytes are collected
// over several reads, since a line can arrive in pieces: "9" followed by "9\n" gives "99".
// Whatever came after the newline in the same read is dropped, so this suits programs that
// announce one thing. The 200 ms waits let the loop notice an exit or the time limit soon.
bool waitForLine(QProcess& process, QString& line, int ms) {
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < ms && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        seen += process.readAllStandardOutput();
        const qsizetype end = seen.indexOf('\n');
        if (end >= 0) {
            line = QString::fromUtf8(seen.left(end)).trimmed();
            return true;
        }
    }
    return false;
}

// Unpacks a GetChildren answer, an array of (bus name, object path) pairs. An error reply gives an
// empty list, so an element that vanished between two calls simply looks childless to the callers.
std::vector<std::pair<QString, QString>> childrenOf(const QDBusMessage& reply) {
    std::vector<std::pair<QString, QString>> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    // The begin and end calls must pair up with the nesting of the data: atEnd() speaks of the
    // container currently entered, here the array.
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        out.emplace_back(service, path.path());
    }
    arg.endArray();
    return out;
}

} // namespace desktop_session_detail

namespace dsd = desktop_session_detail;

QStringList DesktopSession::missingTools() {
    QStringList missing;
    // The window manager is not listed, because start() goes on without one.
    for (const char* tool : {"Xvfb", "xdotool", "dbus-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    if (!QFile::exists(QString::fromLatin1(dsd::kBusLauncher)))
        missing << QStringLiteral("at-spi-bus-launcher (at-spi2-core)");
    return missing;
}

// Qt keeps bus connections by name for the whole process, and connecting under a used name returns
// the existing connection. The counter therefore gives every session its own names,
// "velkaris-desktop-session-1" and so on, to which "-session" and "-a11y" are added.
DesktopSession::DesktopSession(QString folder) : m_folder(std::move(folder)) {
    static int sessions = 0;
    m_connectionName = QStringLiteral("velkaris-desktop-session-%1").arg(++sessions);
}

DesktopSession::~DesktopSession() {
    // Our connections are closed before the daemons behind them are stopped.
    if (m_a11y)
        QDBusConnection::disconnectFromBus(m_connectionName + QStringLiteral("-a11y"));
    QDBusConnection::disconnectFromBus(m_connectionName + QStringLiteral("-session"));
    // The registry was started by our accessibility bus, for this session only.
    if (m_registryPid > 0)
        ::kill(static_cast<pid_t>(m_registryPid), SIGTERM);
    // Goes backwards through the start order, so that programs end before the bus and the X server
    // they depend on. Each gets five seconds to end by itself before it is killed.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess& p = **it;
        if (p.state() == QProcess::NotRunning)
            continue;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
}

// Returns null with `m_error` set when the program does not start. The caller must move the
// process into `m_processes`, or the destructor will not stop it in its turn. Standard output
// stays a pipe because waitForLine() reads the display number and the bus address from it.
std::unique_ptr<QProcess> DesktopSession::launch(const QString& program, const QStringList& arguments,
                                                 const QProcessEnvironment& env) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    // The log is named after the file alone: "/usr/libexec/at-spi-bus-launcher" writes to
    // "at-spi-bus-launcher.log" in the session's folder.
    p->setStandardErrorFile(QDir(m_folder).filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
    p->start(program, arguments);
    if (!p->waitForStarted(10000)) {
        m_error = program + QStringLiteral(" did not start");
        return nullptr;
    }
    return p;
}

// The order matters: `env` grows as the parts come up, and each later program needs what an
// earlier one announced. The X server gives DISPLAY, the session bus its address, and the launcher
// on that bus the address of the accessibility bus. After a failure the processes already started
// stay in `m_processes` until the destructor stops them.
bool DesktopSession::start(QSize screen) {
    QDir root(m_folder);
    for (const char* dir : {"home", "runtime", "config", "cache", "bus"})
        root.mkpath(QString::fromLatin1(dir));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    // Inherited addresses would lead the children to the buses of the desktop the test was started
    // from.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));

    // The X server picks a free display itself and names it on its output.
    auto x = launch(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())},
                    env);
    if (!x)
        return false;
    QString number;
    const bool displayed = dsd::waitForLine(*x, number, 30000);
    // Handed over before the result is looked at, so that a server that named no display is
    // stopped as well.
    m_processes.push_back(std::move(x));
    if (!displayed) {
        m_error = QStringLiteral("the X server named no display");
        return false;
    }
    // The server prints the bare number; "99" becomes the display name ":99".
    m_display = QLatin1Char(':') + number;
    env.insert(QStringLiteral("DISPLAY"), m_display);

    // Dialogs get frames and the clicked window the keyboard, as on a desktop.
    const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    // A window manager that is not installed or fails to start does not fail the session.
    if (!wm.isEmpty()) {
        auto manager = launch(wm, {QStringLiteral("--sm-disable")}, env);
        if (manager)
            m_processes.push_back(std::move(manager));
    }

    QFile config(root.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(
            QString::fromLatin1(dsd::kBusConfig).arg(root.filePath(QStringLiteral("bus"))).toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // Closing writes out what QFile still buffers; the daemon, started next, must find the whole
    // configuration.
    config.close();
    // Without --nofork the daemon would move to another process and the QProcess kept here could
    // no longer stop it. The address goes to descriptor 1, the pipe that waitForLine() reads.
    auto bus = launch(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")},
                      env);
    if (!bus)
        return false;
    const bool addressed = dsd::waitForLine(*bus, m_sessionBus, 30000);
    m_processes.push_back(std::move(bus));
    if (!addressed) {
        m_error = QStringLiteral("the session bus named no address");
        return false;
    }
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);

    auto launcher =
        launch(QString::fromLatin1(dsd::kBusLauncher), {QStringLiteral("--launch-immediately")}, env);
    if (!launcher)
        return false;
    m_processes.push_back(std::move(launcher));
    QDBusConnection session =
        QDBusConnection::connectToBus(m_sessionBus, m_connectionName + QStringLiteral("-session"));
    QElapsedTimer clock;
    clock.start();
    QString a11yAddress;
    // A running launcher has not necessarily claimed its name on the bus yet. Calls fail until it
    // has, so they are repeated with a pause.
    while (a11yAddress.isEmpty() && clock.elapsed() < 30000) {
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, dsd::kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            a11yAddress = reply.arguments().at(0).toString();
        else
            pumpEvents(100);
    }
    if (a11yAddress.isEmpty()) {
        m_error = QStringLiteral("the accessibility bus did not come up");
        return false;
    }
    // The accessibility bus is a separate bus, so it takes a second connection; the session bus
    // served just to learn its address.
    m_a11y = QDBusConnection::connectToBus(a11yAddress, m_connectionName + QStringLiteral("-a11y"));
    if (!m_a11y->isConnected()) {
        m_error = QStringLiteral("cannot reach the accessibility bus: ") + m_a11y->lastError().message();
        return false;
    }
    return true;
}

// Call it after start() has succeeded: before that, the display and the bus address are still
// empty.
void DesktopSession::addTo(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);
    // Qt serves its accessibility tree only when asked to or when a screen
    // reader runs.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // These two could draw the program away from this session, to another accessibility bus or to
    // the user's Wayland desktop.
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
}

// Finds the bus name under which a process registered its accessibility tree. The registry's root
// has the registered applications as children, and the bus itself tells which process owns each
// name. Nothing is returned while the process has not registered.
std::optional<QString> DesktopSession::applicationOf(qint64 pid) {
    if (!m_a11y)
        return std::nullopt;
    const QString registry = QStringLiteral("org.a11y.atspi.Registry");
    const QDBusMessage reply = m_a11y->call(
        QDBusMessage::createMethodCall(registry, QString::fromLatin1(dsd::kRootPath),
                                       QString::fromLatin1(dsd::kAccessible), QStringLiteral("GetChildren")),
        QDBus::Block, dsd::kCallTimeoutMs);
    // Looked up after the call above, since that call may be what makes the bus start the
    // registry. The id is kept for the destructor.
    if (m_registryPid == 0) {
        const auto registryPid = m_a11y->interface()->servicePid(registry);
        if (registryPid.isValid())
            m_registryPid = registryPid.value();
    }
    for (const auto& [service, path] : dsd::childrenOf(reply)) {
        const auto owner = m_a11y->interface()->servicePid(service);
        if (owner.isValid() && static_cast<qint64>(owner.value()) == pid)
            return service;
    }
    return std::nullopt;
}

// Walks the tree depth first with a handful of blocking calls per element, so the list is a
// snapshot put together over some time. An element whose detail calls fail is still listed, with
// those fields left at their defaults.
std::vector<DesktopSession::Node> DesktopSession::shownNodes(qint64 pid) {
    std::vector<Node> nodes;
    const std::optional<QString> service = applicationOf(pid);
    if (!service)
        return nodes;
    QDBusConnection& bus = *m_a11y;
    // A failure or timeout comes back as an error message instead of a reply, which is why the
    // message type is checked before arguments are read.
    auto call = [&](const QString& path, const char* iface, const char* method,
                    const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(*service, path, QString::fromLatin1(iface),
                                                        QString::fromLatin1(method));
        m.setArguments(args);
        return bus.call(m, QDBus::Block, dsd::kCallTimeoutMs);
    };
    std::function<void(const QString&, int)> walk = [&](const QString& path, int window) {
        const QDBusMessage state = call(path, dsd::kAccessible, "GetState");
        if (state.type() != QDBusMessage::ReplyMessage || state.arguments().isEmpty())
            return;
        const QDBusArgument words = state.arguments().at(0).value<QDBusArgument>();
        QList<uint> bits;
        words.beginArray();
        while (!words.atEnd()) {
            uint word = 0;
            words >> word;
            bits << word;
        }
        words.endArray();
        // Returning here skips everything below a hidden element as well, which also saves the
        // calls for its children. Both bits in use lie in the first word, which holds states 0 to
        // 31.
        if (bits.isEmpty() || !(bits.at(0) & (1u << dsd::kShowingBit)))
            return;
        Node node;
        node.window = window;
        node.enabled = (bits.at(0) & (1u << dsd::kEnabledBit)) != 0;
        // The name is a D-Bus property and not a method, so the answer arrives wrapped in a
        // variant that has to be unpacked.
        const QDBusMessage name = call(path, "org.freedesktop.DBus.Properties", "Get",
                                       {QString::fromLatin1(dsd::kAccessible), QStringLiteral("Name")});
        if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty())
            node.name = name.arguments().at(0).value<QDBusVariant>().variant().toString();
        const QDBusMessage role = call(path, dsd::kAccessible, "GetRoleName");
        if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
            node.role = role.arguments().at(0).toString();
        // The argument 0 asks for screen coordinates, the same ones xdotool moves the pointer in.
        const QDBusMessage extents =
            call(path, "org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(0u)});
        if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
            const QDBusArgument box = extents.arguments().at(0).value<QDBusArgument>();
            int x = 0, y = 0, w = 0, h = 0;
            box.beginStructure();
            box >> x >> y >> w >> h;
            box.endStructure();
            node.extents = QRect(x, y, w, h);
        }
        if (node.role == QLatin1String("text")) {
            // An end offset of -1 means up to the end of the text.
            const QDBusMessage text = call(path, "org.a11y.atspi.Text", "GetText", {0, -1});
            if (text.type() == QDBusMessage::ReplyMessage && !text.arguments().isEmpty())
                node.text = text.arguments().at(0).toString();
        }
        // Added before its children, so a window comes first among its own nodes; find() relies on
        // that.
        nodes.push_back(node);
        for (const auto& child : dsd::childrenOf(call(path, dsd::kAccessible, "GetChildren")))
            walk(child.second, window);
    };
    const auto windows =
        dsd::childrenOf(call(QString::fromLatin1(dsd::kRootPath), dsd::kAccessible, "GetChildren"));
    // The index counts hidden windows too: if the first of two is hidden, the nodes of the second
    // still carry window 1.
    for (int i = 0; i < static_cast<int>(windows.size()); ++i)
        walk(windows[static_cast<size_t>(i)].second, i);
    return nodes;
}

std::optional<DesktopSession::Node> DesktopSession::find(qint64 pid, const QString& name,
                                                         const QString& role) {
    const std::vector<Node> nodes = shownNodes(pid);
    std::map<int, QRect> windows;
    // try_emplace keeps the first entry per window, which is the window element itself, so the map
    // holds window frames and not the boxes of later elements. In a window 800 by 600 at 0,0, a
    // button centred at 400,900 is then passed over.
    for (const Node& n : nodes)
        windows.try_emplace(n.window, n.extents);
    for (const Node& n : nodes) {
        if (n.name != name || (!role.isEmpty() && n.role != role))
            continue;
        // Scrolled-away parts of a page count as shown; only what lies in
        // the window can be clicked.
        if (windows[n.window].contains(n.centre()))
            return n;
    }
    return std::nullopt;
}

// Reads the whole tree again each round. The limit is checked between rounds, so slow answers can
// stretch the wait beyond `ms`.
std::optional<DesktopSession::Node> DesktopSession::waitFor(qint64 pid, const QString& name,
                                                            const QString& role, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (auto node = find(pid, name, role))
            return node;
        pumpEvents(100);
    }
    return std::nullopt;
}

// `done` also sees the empty list of a program that has not registered yet. A condition such as
// "no element is called X" therefore holds at once; wait for something to appear before waiting
// for something to go.
bool DesktopSession::waitUntil(qint64 pid, const std::function<bool(const std::vector<Node>&)>& done,
                               int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done(shownNodes(pid)))
            return true;
        pumpEvents(100);
    }
    return false;
}

QString DesktopSession::describe(qint64 pid) {
    QStringList lines;
    // Gives lines like `[0] text "Title" holding "Milk" at 10,20`. Elements with neither name nor
    // text are left out, and long texts are cut to 60 characters.
    for (const Node& n : shownNodes(pid))
        if (!n.name.isEmpty() || !n.text.isEmpty())
            lines << QStringLiteral("  [%1] %2 \"%3\"%4 at %5,%6")
                         .arg(n.window)
                         .arg(n.role, n.name,
                              n.text.isEmpty() ? QString()
                                               : QStringLiteral(" holding \"%1\"").arg(n.text.left(60)))
                         .arg(n.extents.x())
                         .arg(n.extents.y());
    return lines.join(QLatin1Char('\n'));
}

// True means that xdotool ended properly within 20 seconds, not that the program has reacted; use
// waitFor() or waitUntil() for that. DISPLAY is set for this child alone, so the test's own
// environment stays as it is.
bool DesktopSession::xdotool(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), arguments);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Uses the position from when the node was read, so look it up again if the window may have moved
// or scrolled. The short sleep gives the program time to see the pointer arrive before the left
// button is pressed.
bool DesktopSession::click(const Node& node) {
    const QPoint at = node.centre();
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("click"),
                    QStringLiteral("1")});
}

// Takes xdotool's key names, such as "ctrl+s". The keys go to whatever has the keyboard focus, so
// click the target first.
bool DesktopSession::key(const QString& keys) {
    return xdotool({QStringLiteral("key"), keys});
}

// Types with 20 ms between keystrokes, so the call takes longer with the text: 100 characters need
// about two seconds of the 20 that xdotool() allows.
bool DesktopSession::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

} // namespace velkaris::test
