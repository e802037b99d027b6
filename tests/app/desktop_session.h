#pragma once

// A private desktop for tests that drive the real program as a person does:
// an X server of its own (with a window manager when one is installed), a
// session bus of its own and the accessibility bus on it. The program's
// windows are found and read through the accessibility tree (what a screen
// reader sees) and driven by the X server's own input events. Every process
// it starts is stopped by its id when it goes.

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velkaris::test {

class DesktopSession {
public:
    // One element shown on the screen.
    struct Node {
        QString name;
        QString role;
        // In screen pixels.
        QRect extents;
        // The top-level window it belongs to, by its place among them.
        int window = 0;
        bool enabled = false;
        // What a text field holds.
        QString text;
        QPoint centre() const { return extents.center(); }
    };

    // The tools a session needs that this machine lacks (empty: none).
    static QStringList missingTools();

    explicit DesktopSession(QString folder);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the X server, the window manager and the buses; false with
    // `error()` when one of them does not come up.
    bool start(QSize screen);
    QString error() const { return m_error; }

    // What a program started on this desktop needs in its environment.
    void addTo(QProcessEnvironment& env) const;

    // Every element of process `pid`'s windows that is shown, in tree order;
    // empty while the process has not registered with the accessibility bus.
    std::vector<Node> shownNodes(qint64 pid);
    // The first shown element with this name (and role, when given) whose
    // centre lies inside its window.
    std::optional<Node> find(qint64 pid, const QString& name, const QString& role = QString());
    // Waits for an element to show; none when `ms` passed first.
    std::optional<Node> waitFor(qint64 pid, const QString& name, const QString& role = QString(),
                                int ms = 60000);
    // Waits until `done` holds for the shown elements of `pid`.
    bool waitUntil(qint64 pid, const std::function<bool(const std::vector<Node>&)>& done, int ms = 60000);
    // The shown elements as lines, for a failing test's message.
    QString describe(qint64 pid);

    // Real input through the X server.
    bool click(const Node& node);
    bool key(const QString& keys);
    bool type(const QString& text);

private:
    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments,
                                     const QProcessEnvironment& env);
    bool xdotool(const QStringList& arguments);
    std::optional<QString> applicationOf(qint64 pid);

    QString m_folder;
    QString m_error;
    QString m_display;
    QString m_sessionBus;
    QString m_connectionName;
    std::optional<QDBusConnection> m_a11y;
    qint64 m_registryPid = 0;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace velkaris::test
