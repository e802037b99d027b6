#pragma once

// A real Dovecot on 127.0.0.1 for the fetch tests: a throwaway configuration
// in a temporary folder (plain IMAP offering STARTTLS and implicit TLS on
// free high ports, the test certificate, one passwd-file user, a Maildir
// owned by "nobody"; or, without TLS, plain IMAP offering no encryption), run
// in the foreground as a child of the test and stopped by its own id. Mails
// are delivered in order through Dovecot's local delivery agent, so their
// sequence numbers follow the delivery order. Needs root (Dovecot drops to
// "nobody") and the dovecot-imapd package; without them the tests skip.

#include "support/https_test_server.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace velkaris::test {

class DovecotFixture {
public:
    static constexpr const char* kBinary = "/usr/sbin/dovecot";
    static constexpr const char* kDelivery = "/usr/lib/dovecot/dovecot-lda";
    static inline const QByteArray kUser = "reader@example.org";
    static inline const QByteArray kPassword = "correct horse";

    static bool available() { return geteuid() == 0 && QFile::exists(kBinary) && QFile::exists(kDelivery); }
    // Why the real-server tests cannot run here; empty when they can.
    static QString unavailableReason() {
        if (!QFile::exists(kBinary) || !QFile::exists(kDelivery))
            return QStringLiteral("Dovecot is not installed (package dovecot-imapd)");
        if (geteuid() != 0) return QStringLiteral("Dovecot drops to \"nobody\" and so needs the tests to run as root");
        return QString();
    }

    ~DovecotFixture() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }

    // Writes the configuration and starts the server; false when it does not
    // answer within five seconds.
    bool start(const TestCertificate& cert, bool offerTls = true) {
        const QString root = m_dir.path();
        // "nobody" walks into the home folder; the key stays root's own.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup);
        QDir().mkpath(root + "/home");
        QDir().mkpath(root + "/run");
        QDir().mkpath(root + "/state");
        writeFile(root + "/cert.pem", cert.certificate.toPem());
        writeFile(root + "/key.pem", cert.key.toPem());
        writeFile(root + "/passwd", kUser + ":{PLAIN}" + kPassword + "\n");
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        if (!nobody || !nogroup || ::chown((root + "/home").toUtf8().constData(), nobody->pw_uid, nogroup->gr_gid) != 0)
            return false;
        imapPort = freePort();
        imapsPort = freePort();
        const QString conf =
            QStringLiteral("base_dir = %1/run\nstate_dir = %1/state\ninstance_name = velkaris-test-%2\n"
                           "protocols = imap\nlisten = 127.0.0.1\nmail_location = maildir:%1/home/Maildir\n"
                           "mail_uid = nobody\nmail_gid = nogroup\nfirst_valid_uid = 1\nfirst_valid_gid = 1\n"
                           "default_internal_user = nobody\ndefault_login_user = nobody\n"
                           "auth_failure_delay = 0\nlogin_trusted_networks = 127.0.0.0/8\n"
                           "disable_plaintext_auth = no\n%5log_path = %1/dovecot.log\n"
                           "auth_verbose = yes\n"
                           "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/passwd\n}\n"
                           "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=%1/home\n}\n"
                           "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n"
                           "    port = %3\n  }\n%4}\n")
                .arg(root)
                .arg(imapPort)
                .arg(imapPort)
                .arg(offerTls ? QStringLiteral("  inet_listener imaps {\n    address = 127.0.0.1\n"
                                               "    port = %1\n    ssl = yes\n  }\n")
                                    .arg(imapsPort)
                              : QString())
                .arg(offerTls ? QStringLiteral("ssl = yes\nssl_cert = <%1/cert.pem\nssl_key = <%1/key.pem\n")
                                    .arg(root)
                              : QStringLiteral("ssl = no\n"));
        m_config = root + "/dovecot.conf";
        writeFile(m_config, conf.toUtf8());
        m_process.start(QString::fromLatin1(kBinary), {"-F", "-c", m_config});
        if (!m_process.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), imapPort);
            if (probe.waitForConnected(200)) return true;
            pumpEvents(50);
        }
        return false;
    }

    // One mail into the INBOX, after every mail delivered before it.
    bool deliver(const QByteArray& raw) {
        QProcess lda;
        lda.start(QString::fromLatin1(kDelivery), {"-c", m_config, "-d", QString::fromUtf8(kUser)});
        if (!lda.waitForStarted(5000)) return false;
        lda.write(raw);
        lda.closeWriteChannel();
        return lda.waitForFinished(10000) && lda.exitStatus() == QProcess::NormalExit && lda.exitCode() == 0;
    }

    // What the server logged so far (logins and their encryption).
    QString log() const {
        QFile f(m_dir.path() + QStringLiteral("/dovecot.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    quint16 imapPort = 0;
    quint16 imapsPort = 0;

private:
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    TempDir m_dir;
    QString m_config;
    QProcess m_process;
};

} // namespace velkaris::test
