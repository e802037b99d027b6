// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "email_settings_screen.h"

#include "core/debug/velkaris_log.h"
#include "core/router/screen_registry.h"
#include "features/email/data/email_auto_runner.h"
#include "features/email/data/email_imap_service.h"
#include "features/email/data/email_import_providers.h"
#include "features/email/data/email_password_storage.h"
#include "features/email/data/email_preferences.h"
#include "features/email/data/imap_exception.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/settings_document_layout.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace velkaris {

namespace email_settings_detail {

// Builds the form for the mail account and runs its three actions: save, test and check now. The
// constructor creates the widgets, fills them from the stored preferences, then sets texts and
// styles; texts are set again on a language change, colours on a palette change. The actions are
// coroutines that hold a QPointer to the screen, because it may be closed while they wait. Save
// and check both go through saveValues(), while the test stores nothing. The flags m_saving and
// m_testing reach the buttons only through refreshButtons(), so call it after changing either.
const QString kLogTag = QStringLiteral("EmailSettings");
constexpr int kWhitelistMaxLines = 5;

// A button that shows a small progress ring in place of its text while busy.
ProgressRing* addBusyRing(QPushButton* button) {
    // The layout belongs to the button itself, so the ring stays centred on it at any width. The
    // ring starts hidden; refreshButtons() shows it and empties the button's text in the same
    // pass, otherwise the two would overlap.
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ring = new ProgressRing(16, 2, button);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    ring->hide();
    return ring;
}

// Grows with its lines, from one up to five, then scrolls.
void fitWhitelistHeight(QPlainTextEdit* edit) {
    // blockCount() counts paragraphs, so an address that wraps still counts as one line. With a
    // line spacing of 17, a document margin of 4 and frame margins of 1, three lines give 3 * 17 +
    // 8 + 2 + 16 = 77 pixels; eight lines are clamped to five and give 111.
    const int lines = std::clamp(edit->document()->blockCount(), 1, kWhitelistMaxLines);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    const QMargins m = edit->contentsMargins();
    edit->setFixedHeight(lines * lineHeight + int(edit->document()->documentMargin() * 2) + m.top() + m.bottom() + 16);
}

} // namespace email_settings_detail

EmailSettingsScreen::EmailSettingsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    using namespace email_settings_detail;
    setObjectName(QStringLiteral("emailSettingsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    // Labels are created without text; retranslate() fills them, so that the constructor and a
    // language change share one set of strings.
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        return l;
    };
    m_intro = label("emailSettingsIntro");
    m_serverLabel = label("emailServerLabel");
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("emailServer"));
    m_server->setPlaceholderText(QStringLiteral("imap.example.com"));
    m_server->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhUrlCharactersOnly);
    m_portLabel = label("emailPortLabel");
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("emailPort"));
    // Input hints only steer on-screen keyboards and reject nothing, so parsePort() still has to
    // cope with any text.
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_ssl = new QCheckBox(this);
    m_ssl->setObjectName(QStringLiteral("emailUseSsl"));
    m_plaintextWarning = label("emailPlaintextWarning");
    m_plaintextConsent = new QCheckBox(this);
    m_plaintextConsent->setObjectName(QStringLiteral("emailPlaintextConsent"));
    m_userLabel = label("emailUserLabel");
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("emailUser"));
    m_user->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_passwordLabel = label("emailPasswordLabel");
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("emailPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_whitelistHeading = label("emailWhitelistHeading");
    m_whitelistHelp = label("emailWhitelistHelp");
    m_whitelist = new QPlainTextEdit(this);
    m_whitelist->setObjectName(QStringLiteral("emailWhitelist"));
    m_whitelist->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhEmailCharactersOnly);
    // Tab moves on to the next control instead of putting a tab character into the list.
    m_whitelist->setTabChangesFocus(true);
    m_autoImport = new QCheckBox(this);
    m_autoImport->setObjectName(QStringLiteral("emailAutoImport"));
    m_autoImportSubtitle = label("emailAutoImportSubtitle");
    m_lastChecked = label("emailLastChecked");
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("emailSave"));
    m_saveRing = addBusyRing(m_save);
    m_test = new QPushButton(this);
    m_test->setObjectName(QStringLiteral("emailTest"));
    m_testRing = addBusyRing(m_test);
    m_check = new QPushButton(this);
    m_check->setObjectName(QStringLiteral("emailCheckNow"));

    // Adding the caption and the input to the box's layout makes the box their parent, so they
    // move and hide together with it.
    auto field = [this](QLabel* caption, QWidget* input) {
        auto* box = new QWidget(this);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(caption);
        v->addWidget(input);
        return box;
    };
    auto* portRow = new QWidget(this);
    auto* portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    portLayout->setSpacing(24);
    portLayout->addWidget(field(m_portLabel, m_port), 1);
    portLayout->addWidget(m_ssl, 1, Qt::AlignBottom);
    auto* plaintextBox = new QWidget(this);
    auto* plaintextLayout = new QVBoxLayout(plaintextBox);
    plaintextLayout->setContentsMargins(0, 0, 0, 0);
    plaintextLayout->setSpacing(6);
    plaintextLayout->addWidget(m_plaintextWarning);
    plaintextLayout->addWidget(m_plaintextConsent);
    auto* autoBox = new QWidget(this);
    auto* autoLayout = new QVBoxLayout(autoBox);
    autoLayout->setContentsMargins(0, 0, 0, 0);
    autoLayout->setSpacing(2);
    autoLayout->addWidget(m_autoImport);
    autoLayout->addWidget(m_autoImportSubtitle);
    m_autoImportSubtitle->setContentsMargins(28, 0, 0, 0);
    auto* whitelistBox = new QWidget(this);
    auto* wl = new QVBoxLayout(whitelistBox);
    wl->setContentsMargins(0, 8, 0, 0);
    wl->setSpacing(4);
    wl->addWidget(m_whitelistHeading);
    wl->addWidget(m_whitelistHelp);
    wl->addWidget(m_whitelist);

    auto* form = new QWidget(this);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 8, 0, 24);
    formLayout->setSpacing(16);
    // The order of this list is the order on the screen. The casts are needed because a braced
    // list in a range-for must have one element type, and field() returns QWidget* while the
    // labels are QLabel*.
    for (QWidget* w : {static_cast<QWidget*>(m_intro), field(m_serverLabel, m_server), portRow, plaintextBox,
                       field(m_userLabel, m_user), field(m_passwordLabel, m_password), whitelistBox, autoBox,
                       static_cast<QWidget*>(m_lastChecked)})
        formLayout->addWidget(w);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_save);
    buttons->addWidget(m_test);
    buttons->addWidget(m_check);
    formLayout->addSpacing(4);
    formLayout->addLayout(buttons);
    auto* document = new SettingsDocumentLayout({form}, this);
    document->setObjectName(QStringLiteral("emailSettingsScroll"));
    column->addWidget(document, 1);

    // textEdited fires for typing but not for setText() or clear(), so loading the form does not
    // count as an edit of the password.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    connect(m_ssl, &QCheckBox::toggled, this, [this] { refreshPlaintextWarning(); });
    connect(m_whitelist->document(), &QTextDocument::contentsChanged, this,
            [this] { fitWhitelistHeight(m_whitelist); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited. The named variable only quiets the warning about an unused result.
    connect(m_save, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto t = save(); });
    connect(m_test, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto t = testConnection(); });
    connect(m_check, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto t = syncNow(); });

    loadFromPrefs();
    retranslate();
    restyle();
    // Sets the first height directly, so it does not depend on whether loading the list made the
    // document send a change signal.
    fitWhitelistHeight(m_whitelist);
}

// Keeps the first of equal entries and their order: a, b, a becomes a, b. The comparison is exact,
// so any evening out of spelling has to come from EmailPreferences::parseWhitelist(). Only the
// connection test uses this list; saving hands over the raw text.
QStringList EmailSettingsScreen::parseWhitelist(const QString& text) {
    QStringList unique;
    for (const QString& entry : EmailPreferences::parseWhitelist(text)) {
        if (!unique.contains(entry)) unique.append(entry);
    }
    return unique;
}

// Blanks around the number are dropped first, so " 143 " gives 143. Empty text fails the pattern,
// and a row of digits too long for an int passes it but fails in toInt(); both end in the default
// port.
int EmailSettingsScreen::parsePort(const QString& text) {
    const QString t = UnicodeTrim::trimmed(text);
    bool ok = false;
    int port = 0;
    // Digits only, optionally signed: "+993" and "993" read, "99.3" does not.
    static const QRegularExpression kWhole(QStringLiteral("^[+-]?[0-9]+$"));
    if (kWhole.match(t).hasMatch()) port = t.toInt(&ok);
    return ok ? port : EmailPreferences::kDefaultPort;
}

// Fills the form from the stored values. The password field is left empty even when a password is
// stored, and an empty field is what saveValues() later reads as "keep it".
void EmailSettingsScreen::loadFromPrefs() {
    const auto prefs = m_container.read(emailPreferencesProvider);
    m_server->setText(prefs->imapHost());
    m_port->setText(QString::number(prefs->imapPort()));
    m_user->setText(prefs->imapUsername());
    m_password->clear();
    m_whitelist->setPlainText(prefs->whitelist().join(QLatin1Char('\n')));
    m_ssl->setChecked(prefs->imapUseSsl());
    // Consent is kept per account, so the box shows what was agreed for the stored host, port and
    // user, not a general setting.
    m_plaintextConsent->setChecked(prefs->plaintextLoginAllowedFor(prefs->imapAccount()));
    m_autoImport->setChecked(prefs->autoImport());
    // toggled fires only on a change, and a new checkbox is already unchecked. With SSL stored as
    // off no signal would come, hence the direct call.
    refreshPlaintextWarning();
}

void EmailSettingsScreen::refreshPlaintextWarning() {
    const bool plain = !m_ssl->isChecked();
    m_plaintextWarning->setVisible(plain);
    m_plaintextConsent->setVisible(plain);
}

// The service reports this one case with a fixed text, which is matched exactly and replaced by a
// translated notice. Other error texts are shown as they come.
QString EmailSettingsScreen::errorNotice(const QString& error) const {
    if (error == ImapPlaintextLoginException::kText)
        return tr("This server offers no encryption. Your password was not sent.");
    return error;
}

// isHidden() tells whether the label itself was hidden, while isVisible() would also be false as
// long as the screen has not been shown.
QString EmailSettingsScreen::lastCheckedText() const { return m_lastChecked->isHidden() ? QString() : m_lastChecked->text(); }

// Without a stored time the label is hidden and keeps its old text, which is why lastCheckedText()
// tests for hiding first.
void EmailSettingsScreen::refreshLastChecked() {
    const std::optional<Instant> last = m_container.read(emailPreferencesProvider)->lastSync();
    m_lastChecked->setVisible(last.has_value());
    if (last) m_lastChecked->setText(tr("Last checked: ") + EntryDateLabels::abbreviatedDateAndTime(QLocale(), *last));
}

// Derives the state of all three buttons from the two flags, so it can be called at any time; a
// language change during a save leaves the save button's text empty. The check button follows
// m_saving because a check begins with a save.
void EmailSettingsScreen::refreshButtons() {
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QString() : tr("Save settings"));
    m_saveRing->setVisible(m_saving);
    m_test->setEnabled(!m_testing);
    m_test->setText(m_testing ? QString() : tr("Test connection"));
    m_testRing->setVisible(m_testing);
    m_check->setEnabled(!m_saving);
}

// The signal is sent whether or not the save succeeded, since saveValues() catches its exceptions,
// but not when the screen has gone in the meantime.
QCoro::Task<> EmailSettingsScreen::save() {
    QPointer<EmailSettingsScreen> self(this);
    co_await saveValues();
    if (self) Q_EMIT actionFinished();
}

// Copies the form into locals before the first co_await and then works on those, so storing can go
// on after the screen is closed. Members are used again only after self has been tested.
QCoro::Task<> EmailSettingsScreen::saveValues() {
    QPointer<EmailSettingsScreen> self(this);
    m_saving = true;
    refreshButtons();
    const QString host = UnicodeTrim::trimmed(m_server->text());
    const int port = parsePort(m_port->text());
    const bool ssl = m_ssl->isChecked();
    const QString user = UnicodeTrim::trimmed(m_user->text());
    const QString whitelist = m_whitelist->toPlainText();
    const bool autoImport = m_autoImport->isChecked();
    const QString password = m_password->text();
    // Both conditions count: a password that was typed and then deleted leaves the field edited
    // but empty, and the stored one stays.
    const bool writePassword = m_passwordEdited && !password.isEmpty();
    // With SSL on, the consent box is hidden but may still be ticked. It is then taken as not
    // given, and false is stored for this account.
    const bool plaintextConsent = !ssl && m_plaintextConsent->isChecked();
    const ImapAccount account{host, port, user};
    auto prefs = m_container.read(emailPreferencesProvider);
    auto autoNotifier = m_container.read(emailAutoImportProvider);
    auto passwords = m_container.read(emailPasswordStorageProvider);
    try {
        // A changed account keeps the stored password with the account it
        // was saved for; the new one gets a password only when one is typed.
        if (!writePassword) prefs->keepPasswordWithStoredAccount();
        // These setters must stay below the step above: it deals with the account stored so far,
        // which they overwrite.
        prefs->setImapHost(host);
        prefs->setImapPort(port);
        prefs->setImapUseSsl(ssl);
        prefs->setImapUsername(user);
        prefs->setWhitelistText(whitelist);
        prefs->setPlaintextLoginAllowed(account, plaintextConsent);
        co_await autoNotifier->setAutoImport(autoImport);
        // An empty field never removes or changes the stored password. The
        // password is bound to the account only once it is stored.
        if (writePassword) {
            co_await passwords->writePassword(password);
            prefs->setPasswordAccount(account);
        }
        // Example: a password saved for server A, the server changed to B and the password field
        // left empty. The password still belongs to A, a stored one is found, and the user is
        // asked to type it again. If one was typed just now, it already belongs to this account
        // and the && skips the read from the password storage.
        const bool passwordNeeded = !prefs->passwordBelongsTo(account) &&
                                    (co_await passwords->readPassword()).value_or(QString()).size() > 0;
        if (self) {
            AppSnackBar::show(self, passwordNeeded ? tr("Email settings saved. Enter the password again: the saved "
                                                        "one belongs to another server or user.")
                                                   : tr("Email settings saved"));
        }
    } catch (...) {
        // The exception ends here, so the lines below also run after a failure and the save button
        // does not stay busy.
        VelkarisLog::w(email_settings_detail::kLogTag, QStringLiteral("saving the e-mail settings failed"),
                       std::current_exception());
    }
    // From here on members are used, so a closed screen has to end the coroutine first.
    if (!self) co_return;
    m_saving = false;
    refreshButtons();
}

// Tries the connection with the values in the form and calls no setter, so the stored settings
// stay as they were.
QCoro::Task<> EmailSettingsScreen::testConnection() {
    QPointer<EmailSettingsScreen> self(this);
    m_testing = true;
    refreshButtons();
    const QString host = UnicodeTrim::trimmed(m_server->text());
    const int port = parsePort(m_port->text());
    const bool ssl = m_ssl->isChecked();
    const QString user = UnicodeTrim::trimmed(m_user->text());
    const QStringList whitelist = parseWhitelist(m_whitelist->toPlainText());
    QString password = m_password->text();
    auto prefs = m_container.read(emailPreferencesProvider);
    auto passwords = m_container.read(emailPasswordStorageProvider);
    auto imap = m_container.read(emailImapServiceProvider);
    try {
        // The stored password belongs to the account it was saved for: it is
        // never sent to a server or user name typed in since.
        const ImapAccount account{host, port, user};
        // A typed password wins over the stored one. With an empty field the stored one is read
        // only if host, port and user all match its account; otherwise the password stays empty
        // and no connection is attempted.
        if (password.isEmpty() && prefs->passwordBelongsTo(account))
            password = (co_await passwords->readPassword()).value_or(QString());
        if (password.isEmpty()) {
            if (self) AppSnackBar::show(self, tr("Enter the IMAP password to test the connection"));
        } else {
            EmailFetchRequest request;
            request.host = host;
            request.port = port;
            request.useSsl = ssl;
            request.username = user;
            request.password = password;
            request.whitelist = whitelist;
            request.allowPlaintextLogin = !ssl && m_plaintextConsent->isChecked();
            // The headers tell the count; no body is downloaded for a test.
            const EmailFetchResult result = co_await imap->probeUnseen(request);
            if (self) {
                // Failures arrive in two ways: an error inside the result is shown to the user,
                // while a thrown exception goes to the log below.
                if (result.error) AppSnackBar::show(self, errorNotice(*result.error));
                else
                    AppSnackBar::show(self, tr("Connection OK — %1 whitelisted unseen message(s)")
                                                .arg(result.whitelistedUnseen));
            }
        }
    } catch (...) {
        VelkarisLog::w(email_settings_detail::kLogTag, QStringLiteral("the connection test failed"),
                       std::current_exception());
    }
    if (!self) co_return;
    m_testing = false;
    refreshButtons();
    Q_EMIT actionFinished();
}

// The form is saved first because tick() gets no values from it. saveValues() is used instead of
// save() so that actionFinished comes once, after the check, and not already after the saving.
QCoro::Task<> EmailSettingsScreen::syncNow() {
    QPointer<EmailSettingsScreen> self(this);
    co_await saveValues();
    if (!self) co_return;
    auto runner = m_container.read(emailAutoRunnerProvider);
    const std::optional<EmailSyncOutcome> outcome = co_await runner->tick(true);
    if (!self) co_return;
    // The order of the cases matters: an outcome with an error shows only the error, even if it
    // also carries counts. Without an error, imported 0 and queued 3 reads "Imported 0 · queued
    // 3", and two zeros give the last notice.
    if (!outcome) {
        AppSnackBar::show(self, tr("Configure host, username, whitelist, and password first"));
    } else if (outcome->error) {
        AppSnackBar::show(self, errorNotice(*outcome->error));
    } else if (outcome->imported > 0 || outcome->queued > 0) {
        AppSnackBar::show(self, tr("Imported %1 · queued %2").arg(outcome->imported).arg(outcome->queued));
    } else {
        AppSnackBar::show(self, tr("No new whitelisted emails"));
    }
    refreshLastChecked();
    Q_EMIT actionFinished();
}

void EmailSettingsScreen::retranslate() {
    m_title->setTitle(tr("Email import"));
    m_intro->setText(tr("Connect a read-only IMAP mailbox. Only senders on your whitelist can create entries."));
    m_serverLabel->setText(tr("IMAP server"));
    m_portLabel->setText(tr("Port"));
    m_ssl->setText(tr("Use SSL/TLS"));
    m_plaintextWarning->setText(tr("Without SSL/TLS the connection is encrypted with STARTTLS when the server offers "
                                   "it. A server that does not offer it would receive your password unencrypted."));
    m_plaintextConsent->setText(tr("Send the password unencrypted when the server offers no encryption"));
    m_userLabel->setText(tr("Username"));
    m_passwordLabel->setText(tr("Password"));
    m_password->setPlaceholderText(tr("Leave empty to keep the saved password"));
    m_whitelistHeading->setText(tr("Sender whitelist"));
    const QString help = tr("One email address per line. Only these senders can create entries.");
    m_whitelistHelp->setText(help);
    m_whitelist->setPlaceholderText(help);
    m_autoImport->setText(tr("Import automatically"));
    m_autoImportSubtitle->setText(tr("Create entries without manual approval"));
    m_check->setText(tr("Check inbox now"));
    // The save and test texts depend on the busy flags and are set there; the date of the last
    // check is formatted again for the current locale.
    refreshButtons();
    refreshLastChecked();
}

// The colours are written into style sheets as fixed values, so they do not follow the palette by
// themselves and this has to run again when it changes.
void EmailSettingsScreen::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QString muted = QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name());
    for (QLabel* l : {m_intro, m_whitelistHelp, m_autoImportSubtitle, m_lastChecked})
        l->setStyleSheet(muted);
    for (QLabel* l : {m_autoImportSubtitle, m_lastChecked, m_whitelistHelp})
        l->setFont(kitFont(KitTextRole::bodySmall, font()));
    m_whitelistHeading->setFont(kitFont(KitTextRole::titleMedium, font()));
    m_plaintextWarning->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
    m_plaintextWarning->setFont(kitFont(KitTextRole::bodySmall, font()));
    // The hidden characters of the password field are bullets.
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    // %2 serves both as border and as disabled text colour. The hover colour is mostly transparent
    // and needs HexArgb, since the plain name() would drop the alpha part.
    const QString outlined = QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; }"
                                            "QPushButton:hover { background: %3; }"
                                            "QPushButton:disabled { color: %2; }")
                                 .arg(scheme.primary.name(), scheme.outline.name(),
                                      withOpacity(scheme.primary, 0.08).name(QColor::HexArgb));
    m_test->setStyleSheet(outlined);
    m_check->setStyleSheet(outlined);
}

// The time of the last check may have changed while the screen was hidden, so it is read anew at
// each showing.
void EmailSettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshLastChecked();
}

// The colour is looked up at each paint, so the background needs no part in restyle().
void EmailSettingsScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

void EmailSettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
    if (event->type() == QEvent::PaletteChange) restyle();
}

namespace email_settings_detail {
// The lambda creates the screen without a parent, so its caller has to take ownership of the
// widget.
const ScreenRegistry::Registration kEmailSettingsRoute{
    "settingsEmail",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new EmailSettingsScreen(container); }};
} // namespace email_settings_detail

} // namespace velkaris
