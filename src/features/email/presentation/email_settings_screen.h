#pragma once

// The IMAP account of e-mail import: server, port, TLS, user name, password
// (never shown; an empty field keeps the stored one for the same account),
// the sender whitelist and whether new mail becomes entries without
// approval. The connection can be tested with the values as typed, and the
// inbox checked at once. Nothing is stored before "Save settings".
//
// The stored password belongs to the server, port and user name it was
// saved with: once one of them changes, it has to be typed again. Without
// SSL/TLS the screen says that a server offering no STARTTLS would get the
// password unencrypted, and it is sent so only where the user agreed.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velkaris {

class AppBarTitle;
class BackAction;
class ProgressRing;

class EmailSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit EmailSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    QLineEdit* serverField() const { return m_server; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QPlainTextEdit* whitelistField() const { return m_whitelist; }
    QCheckBox* sslSwitch() const { return m_ssl; }
    QCheckBox* autoImportSwitch() const { return m_autoImport; }
    // Shown while SSL/TLS is off: the password's way to a server that offers
    // no encryption, and the user's consent to send it so.
    QLabel* plaintextWarning() const { return m_plaintextWarning; }
    QCheckBox* plaintextConsent() const { return m_plaintextConsent; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* checkButton() const { return m_check; }
    QString lastCheckedText() const;
    bool isSaving() const { return m_saving; }
    bool isTesting() const { return m_testing; }

    QCoro::Task<> save();
    QCoro::Task<> testConnection();
    QCoro::Task<> syncNow();

    // The whitelist rule of the stored list, as a set.
    static QStringList parseWhitelist(const QString& text);
    // A whole decimal number, else 993.
    static int parsePort(const QString& text);

Q_SIGNALS:
    // A save, test or check has ended; tests wait for it.
    void actionFinished();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The save without its end signal (the check-now action goes on after it).
    QCoro::Task<> saveValues();
    void loadFromPrefs();
    void retranslate();
    void restyle();
    void refreshButtons();
    void refreshLastChecked();
    void refreshPlaintextWarning();
    // The notice for an error text of a test or check.
    QString errorNotice(const QString& error) const;

    ProviderContainer& m_container;
    BackAction* m_back;
    AppBarTitle* m_title;
    QLabel* m_intro;
    QLabel* m_serverLabel;
    QLineEdit* m_server;
    QLabel* m_portLabel;
    QLineEdit* m_port;
    QCheckBox* m_ssl;
    QLabel* m_plaintextWarning;
    QCheckBox* m_plaintextConsent;
    QLabel* m_userLabel;
    QLineEdit* m_user;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QLabel* m_whitelistHeading;
    QLabel* m_whitelistHelp;
    QPlainTextEdit* m_whitelist;
    QCheckBox* m_autoImport;
    QLabel* m_autoImportSubtitle;
    QLabel* m_lastChecked;
    QPushButton* m_save;
    ProgressRing* m_saveRing;
    QPushButton* m_test;
    ProgressRing* m_testRing;
    QPushButton* m_check;
    bool m_saving = false;
    bool m_testing = false;
    bool m_passwordEdited = false;
};

} // namespace velkaris
