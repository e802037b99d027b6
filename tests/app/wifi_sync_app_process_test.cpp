// Two copies of the real program on one desktop, each with a data folder of
// its own, pair and sync over Wi-Fi as two people would: one shows its QR
// code, the other takes the code's pairing text from the clipboard. They are
// driven by real clicks and keys and read through what their windows show;
// the host's code names 127.0.0.1, so nothing leaves this machine.

#include "app/desktop_session.h"
#include "core/database/database_key_storage.h"
#include "core/database/encrypted_database.h"
#include "features/sync/data/tcp_lan_sync_transport.h"
#include "platform/file_key_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace velkaris;
using test::DesktopSession;
using test::syncWait;
using Node = DesktopSession::Node;

namespace {

constexpr auto kPassword = "correct horse battery staple";

struct RunningCopy {
    QString name;
    QString root;
    QProcess* process = nullptr;
    qint64 pid = 0;

    QString dataFolder() const { return root + QStringLiteral("/data/Velkaris/Velkaris"); }
};

bool isResultText(const QString& text) {
    static const QRegularExpression result(
        QStringLiteral("^(Pushed \\d+ entr\\w+ · \\d+ imported · \\d+ duplicat\\w* "
                       "skipped|Already up to date\\.)$"));
    return result.match(text).hasMatch();
}

// The notices a Wi-Fi session can end with.
bool isSessionNotice(const QString& text) {
    static const QStringList failures{
        QStringLiteral("Pairing failed. Generate a new QR code and try again."),
        QStringLiteral("QR code expired. Generate a new one."),
        QStringLiteral("Could not reach the other device (timeout). Same Wi‑Fi network?"),
        QStringLiteral("Could not connect to the other device. Check Wi‑Fi and firewall."),
        QStringLiteral("Connection lost during sync. Stay on this screen and try again."),
        QStringLiteral("Sync cancelled."),
        QStringLiteral("Wrong password or corrupted sync file."),
        QStringLiteral(
            "Sync finished with a minor error. Check that all entries arrived, then sync again if needed.")};
    return isResultText(text) || failures.contains(text) || text.startsWith(QStringLiteral("Error: "));
}

bool showsProgressDialog(const std::vector<Node>& nodes) {
    return std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
        return n.role == QLatin1String("dialog") && n.name == QStringLiteral("Wi‑Fi sync");
    });
}

class WifiSyncBetweenTwoApps : public ::testing::Test {
protected:
    test::TempDir root;
    std::unique_ptr<DesktopSession> desktop;
    std::vector<std::unique_ptr<QProcess>> programs;

    void SetUp() override {
        const QStringList missing = DesktopSession::missingTools();
        if (!missing.isEmpty())
            GTEST_SKIP() << "needs " << missing.join(QStringLiteral(", ")).toStdString()
                         << " (scripts/setup installs them)";
        desktop = std::make_unique<DesktopSession>(root.file(QStringLiteral("desktop")));
        ASSERT_TRUE(desktop->start(QSize(1880, 960))) << desktop->error().toStdString();
    }

    void TearDown() override {
        // The programs first, then the desktop they ran on.
        for (const auto& p : programs) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(15000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        desktop.reset();
    }

    // Starts the program on a data folder of its own, its window at `x`.
    RunningCopy startCopy(const QString& name, int x) {
        RunningCopy copy;
        copy.name = name;
        copy.root = root.file(name);
        for (const char* dir : {"home", "data", "config", "cache", "runtime"})
            QDir().mkpath(copy.root + QLatin1Char('/') + QString::fromLatin1(dir));
        QFile::setPermissions(copy.root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(copy.dataFolder());
        QJsonObject prefs{{QStringLiteral("app_locale"), QStringLiteral("en")},
                          {QStringLiteral("app_theme_mode"), QStringLiteral("light")},
                          {QStringLiteral("desktop_window_width"), 900.0},
                          {QStringLiteral("desktop_window_height"), 900.0},
                          {QStringLiteral("desktop_window_x"), double(x)},
                          {QStringLiteral("desktop_window_y"), 0.0},
                          // The start-up reminder of a missing backup would
                          // cover the window.
                          {QStringLiteral("backup_reminder_enabled"), false}};
        QFile file(copy.dataFolder() + QStringLiteral("/preferences.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(prefs).toJson());
        file.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), copy.root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), copy.root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), copy.root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), copy.root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), copy.root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        env.insert(QString::fromLatin1(TcpLanSyncTransport::kLoopbackVariable), QStringLiteral("1"));
        desktop->addTo(env);
        programs.push_back(std::make_unique<QProcess>());
        copy.process = programs.back().get();
        copy.process->setProcessEnvironment(env);
        copy.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.process->setStandardOutputFile(QProcess::nullDevice());
        copy.process->start(QStringLiteral(VELKARIS_BINARY_DIR "/src/main/velkaris"));
        EXPECT_TRUE(copy.process->waitForStarted(10000));
        copy.pid = copy.process->processId();
        return copy;
    }

    // Finds a shown element, failing the test with what the window shows.
    Node need(const RunningCopy& copy, const QString& name, const QString& role = QString(), int ms = 60000) {
        if (auto node = desktop->waitFor(copy.pid, name, role, ms))
            return *node;
        ADD_FAILURE() << copy.name.toStdString() << " never showed \"" << name.toStdString()
                      << "\"; it shows:\n"
                      << desktop->describe(copy.pid).toStdString();
        throw std::runtime_error("missing element");
    }

    // The first element of `role` after the one named `label`: a field
    // under its caption.
    Node fieldUnder(const RunningCopy& copy, const QString& label,
                    const QString& role = QStringLiteral("text")) {
        need(copy, label);
        const std::vector<Node> nodes = desktop->shownNodes(copy.pid);
        bool seen = false;
        for (const Node& n : nodes) {
            if (seen && n.role == role)
                return n;
            if (n.name == label)
                seen = true;
        }
        ADD_FAILURE() << copy.name.toStdString() << " shows no field under \"" << label.toStdString() << "\"";
        throw std::runtime_error("missing field");
    }

    void click(const RunningCopy& copy, const QString& name, const QString& role = QString()) {
        ASSERT_TRUE(desktop->click(need(copy, name, role)));
    }

    void writeEntry(const RunningCopy& copy, const QString& title, const QString& text) {
        click(copy, QStringLiteral("New"), QStringLiteral("push button"));
        ASSERT_TRUE(desktop->click(fieldUnder(copy, QStringLiteral("Title (optional)"))));
        ASSERT_TRUE(desktop->type(title));
        ASSERT_TRUE(desktop->click(fieldUnder(copy, QStringLiteral("Content"))));
        ASSERT_TRUE(desktop->type(text));
        click(copy, QStringLiteral("Save"), QStringLiteral("push button"));
        // Saved: back on the home screen, the entry in its recent list.
        need(copy, title);
        need(copy, QStringLiteral("Synchronization"), QStringLiteral("push button"));
    }

    // Opens the sync screen from the home screen's menu and types the sync
    // password into the screen's own field.
    void openSyncScreenWithPassword(const RunningCopy& copy) {
        click(copy, QStringLiteral("Synchronization"), QStringLiteral("push button"));
        need(copy, QStringLiteral("Show QR code"), QStringLiteral("push button"));
        const std::vector<Node> nodes = desktop->shownNodes(copy.pid);
        const auto field = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) {
            return n.name == QStringLiteral("Backup password") && n.role != QLatin1String("label");
        });
        ASSERT_NE(field, nodes.end()) << desktop->describe(copy.pid).toStdString();
        ASSERT_TRUE(desktop->click(*field));
        ASSERT_TRUE(desktop->type(QString::fromLatin1(kPassword)));
    }

    // The first notice a Wi-Fi session ends with on `copy`; empty when none
    // showed within `ms`.
    QString sessionNotice(const RunningCopy& copy, int ms = 120000) {
        QString notice;
        desktop->waitUntil(
            copy.pid,
            [&notice](const std::vector<Node>& nodes) {
                for (const Node& n : nodes)
                    if (isSessionNotice(n.name)) {
                        notice = n.name;
                        return true;
                    }
                return false;
            },
            ms);
        return notice;
    }

    // The progress dialog closed once and took nothing else along: the sync
    // screen is still there, its controls usable again.
    void endsOnTheSyncScreen(const RunningCopy& copy) {
        const bool back = desktop->waitUntil(
            copy.pid,
            [](const std::vector<Node>& nodes) {
                return !showsProgressDialog(nodes) &&
                       std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
                           return n.name == QStringLiteral("Scan QR code") &&
                                  n.role == QLatin1String("push button") && n.enabled;
                       });
            },
            30000);
        ASSERT_TRUE(back) << copy.name.toStdString() << " shows:\n"
                          << desktop->describe(copy.pid).toStdString();
    }

    // Shows the host's code and copies its pairing text to the clipboard.
    void showCodeAndCopy(const RunningCopy& host) {
        click(host, QStringLiteral("Show QR code"), QStringLiteral("push button"));
        click(host, QStringLiteral("Copy pairing text"), QStringLiteral("push button"));
        need(host, QStringLiteral("Pairing text copied."));
        // The code waits in the progress dialog, over the sync screen.
        EXPECT_TRUE(showsProgressDialog(desktop->shownNodes(host.pid)));
    }

    // Opens the scan page and pastes the pairing text from the clipboard.
    void pastePairingText(const RunningCopy& client) {
        click(client, QStringLiteral("Scan QR code"), QStringLiteral("push button"));
        ASSERT_TRUE(desktop->click(fieldUnder(client, QStringLiteral("Pairing text"))));
        ASSERT_TRUE(desktop->key(QStringLiteral("ctrl+v")));
        ASSERT_TRUE(desktop->waitUntil(
            client.pid,
            [](const std::vector<Node>& nodes) {
                return std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
                    return n.role == QLatin1String("text") &&
                           n.text.contains(QStringLiteral("pairingSecret"));
                });
            },
            10000))
            << "the pairing text did not arrive:\n"
            << desktop->describe(client.pid).toStdString();
    }

    static bool quits(RunningCopy& copy) {
        ::kill(static_cast<pid_t>(copy.pid), SIGTERM);
        return copy.process->waitForFinished(30000) && copy.process->exitStatus() == QProcess::NormalExit &&
               copy.process->exitCode() == 0;
    }

    static QStringList titlesIn(const RunningCopy& copy) {
        const QString folder = copy.dataFolder();
        auto keys =
            std::make_shared<DesktopFileDatabaseKeyStorage>(std::make_shared<FileKeyStore>(folder), folder);
        auto db = openEncryptedDatabase(folder + QStringLiteral("/velkaris.db"), keys);
        QStringList titles;
        for (const auto& row :
             syncWait(db->query(QStringLiteral("SELECT title FROM entries WHERE title IS NOT NULL"))))
            titles << std::get<QString>(row.values.at(0));
        return titles;
    }
};

} // namespace

TEST_F(WifiSyncBetweenTwoApps, PairByThePastedCodeAndBothEndWithTheResultAndEachOthersEntries) {
    RunningCopy host = startCopy(QStringLiteral("host"), 0);
    RunningCopy client = startCopy(QStringLiteral("client"), 960);
    ASSERT_NO_FATAL_FAILURE(
        writeEntry(host, QStringLiteral("Written on the host"), QStringLiteral("First words")));
    ASSERT_NO_FATAL_FAILURE(
        writeEntry(client, QStringLiteral("Written on the client"), QStringLiteral("Other words")));
    ASSERT_NO_FATAL_FAILURE(openSyncScreenWithPassword(host));
    ASSERT_NO_FATAL_FAILURE(openSyncScreenWithPassword(client));

    ASSERT_NO_FATAL_FAILURE(showCodeAndCopy(host));
    ASSERT_NO_FATAL_FAILURE(pastePairingText(client));
    ASSERT_NO_FATAL_FAILURE(click(client, QStringLiteral("Use pairing text"), QStringLiteral("push button")));

    // Each side sent its entries and took the other's note in. The counts
    // also hold the hidden entry that carries the topics, when its first
    // derivation has written it by then: imported, or skipped as the same.
    static const QRegularExpression both(
        QStringLiteral("^Pushed \\d+ entr(y|ies) · [1-9]\\d* imported · \\d+ duplicates? skipped$"));
    for (const RunningCopy* copy : {&host, &client}) {
        const QString notice = sessionNotice(*copy);
        EXPECT_TRUE(both.match(notice).hasMatch())
            << copy->name.toStdString() << ": " << notice.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(endsOnTheSyncScreen(host));
    ASSERT_NO_FATAL_FAILURE(endsOnTheSyncScreen(client));

    ASSERT_TRUE(quits(host));
    ASSERT_TRUE(quits(client));
    for (const RunningCopy* copy : {&host, &client}) {
        SCOPED_TRACE(copy->name.toStdString());
        const QStringList titles = titlesIn(*copy);
        EXPECT_TRUE(titles.contains(QStringLiteral("Written on the host")))
            << titles.join(", ").toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Written on the client")))
            << titles.join(", ").toStdString();
    }
}

// The host goes away after the client has taken its code: by its Cancel
// button, or by the whole program quitting while the code shows.
enum class HostLeaves { byCancel, byQuitting };

class AHostThatLeaves : public WifiSyncBetweenTwoApps, public ::testing::WithParamInterface<HostLeaves> {};

TEST_P(AHostThatLeaves, EndsEachDialogOnceAndTheClientTellsItCouldNotConnect) {
    RunningCopy host = startCopy(QStringLiteral("host"), 0);
    RunningCopy client = startCopy(QStringLiteral("client"), 960);
    ASSERT_NO_FATAL_FAILURE(openSyncScreenWithPassword(host));
    ASSERT_NO_FATAL_FAILURE(openSyncScreenWithPassword(client));
    ASSERT_NO_FATAL_FAILURE(showCodeAndCopy(host));
    ASSERT_NO_FATAL_FAILURE(pastePairingText(client));

    if (GetParam() == HostLeaves::byCancel) {
        ASSERT_NO_FATAL_FAILURE(click(host, QStringLiteral("Cancel"), QStringLiteral("push button")));
        ASSERT_NO_FATAL_FAILURE(endsOnTheSyncScreen(host));
        // A cancel by the user ends quietly.
        EXPECT_EQ(sessionNotice(host, 3000).toStdString(), "");
    } else {
        // Quitting with the code shown ends the program as closing its
        // window does.
        ASSERT_TRUE(quits(host));
    }

    ASSERT_NO_FATAL_FAILURE(click(client, QStringLiteral("Use pairing text"), QStringLiteral("push button")));
    EXPECT_EQ(sessionNotice(client).toStdString(),
              "Could not connect to the other device. Check Wi‑Fi and firewall.");
    ASSERT_NO_FATAL_FAILURE(endsOnTheSyncScreen(client));
}

INSTANTIATE_TEST_SUITE_P(Ways, AHostThatLeaves,
                         ::testing::Values(HostLeaves::byCancel, HostLeaves::byQuitting),
                         [](const auto& info) {
                             return std::string(info.param == HostLeaves::byCancel ? "ByCancel"
                                                                                   : "ByQuitting");
                         });
