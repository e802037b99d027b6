/*
 * Checks a wallet backup from both ends: the PDF that is written and the code that is scanned to
 * restore it. The export tests save a real PDF through a scripted file dialog, then read it back
 * with command line tools, so text and QR code are judged without the code that produced them. The
 * scan tests open the scan screen through the router, feed it pictures or pasted text, and await
 * the value the route returns. The tools pdftotext, pdftoppm and zbarimg have to be on the path
 * for the export tests to pass.
 */
#include "features/proof/identity_fixture.h"

#include "features/proof/data/wallet_backup_pdf.h"
#include "features/proof/data/wallet_backup_service.h"
#include "features/proof/presentation/identity_screen.h"
#include "features/proof/presentation/wallet_backup_qr_scan_screen.h"
#include "shared/utils/qr_code_matrix.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace velkaris {
namespace {

using test::IdentityFixture;
using test::syncWait;

// Blocks for up to 60 seconds. A program that cannot start, crashes or runs too long yields
// "<failed>", which then shows up in the failed comparison. A non-zero exit code still counts as a
// normal exit, so whatever was printed is returned; error output is left out.
QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return QStringLiteral("<failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What a person holding the printout sees: the text of the PDF, and the QR
// code read by an independent reader from the rendered page.
struct ReadBack {
    QString text;
    QString qr;
};

// The text comes straight from the PDF, with "-" sending it to standard output. The QR code takes
// the longer way: page 1 is rendered to a PNG at 150 dpi in the scratch folder and that picture is
// decoded. Without a rendered page the code stays empty.
ReadBack readBack(const QString& pdfPath, const QString& scratch) {
    ReadBack r;
    r.text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    const QString prefix = QDir(scratch).filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), QStringLiteral("-f"),
             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdfPath, prefix});
    // A pattern is needed because pdftoppm appends the page number to the prefix, with a width
    // that depends on the page count.
    const QStringList pages = QDir(scratch).entryList({QStringLiteral("page*.png")});
    if (!pages.isEmpty())
        r.qr = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                                   QStringLiteral("-Sbinary"), QDir(scratch).filePath(pages.first())})
                   .trimmed();
    return r;
}

class WalletBackupTest : public ::testing::Test {
protected:
    // Sets the path the dialog will answer with before the service asks for it. The checks are
    // EXPECT and not ASSERT because gtest's fatal checks return without a value and so need a void
    // function. A cancelled save comes back as an empty string.
    QString exportTo(const QString& name) {
        f.dialogs->savePath = f.dir.file(name);
        auto service = f.container.read(walletBackupServiceProvider);
        const std::optional<QString> saved = syncWait(service->exportBackupPdf(IdentityScreen::backupTexts()));
        EXPECT_EQ(saved, f.dialogs->savePath);
        EXPECT_EQ(f.dialogs->suggested, QStringLiteral("velkaris-wallet-backup.pdf"));
        return saved.value_or(QString());
    }
    IdentityFixture f;
};

TEST_F(WalletBackupTest, GeneratedIdentityPrintsItsPhraseAndTheQrCodeRestoresIt) {
    syncWait(f.wallet->init());
    // Both dereferences rely on init() having created an identity with a phrase as well as a key.
    const QString phrase = *syncWait(f.wallet->exportMnemonicPhrase());
    const QString key = *syncWait(f.wallet->exportPrivateKeyHex());
    const QString address = f.wallet->addressFull();
    const QString pdf = exportTo(QStringLiteral("generated.pdf"));
    // It holds the key in clear: only the owner may read it.
    EXPECT_EQ(QFileInfo(pdf).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

    const ReadBack back = readBack(pdf, f.dir.path());
    EXPECT_EQ(back.qr, QStringLiteral("velkaris:mnemonic:") + phrase);
    // simplified() turns each run of blanks and line breaks into one space, so a phrase that wraps
    // on the page is still found as one string.
    const QString flat = back.text.simplified();
    for (const QString& expected :
         {QStringLiteral("Velkaris Wallet Backup"), QStringLiteral("CONFIDENTIAL — Contains your recovery phrase"),
          address, phrase, QStringLiteral("0x") + key, QStringLiteral("Scan to restore"),
          QStringLiteral("m/44'/60'/0'/0/0")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << flat.toStdString();
    // That note belongs to identities without a phrase; this one has a phrase.
    EXPECT_FALSE(flat.contains(QStringLiteral("created before recovery phrases")));

    // Restoring from the scanned payload gives the same identity back.
    syncWait(f.wallet->importFromBackup(back.qr));
    EXPECT_EQ(f.wallet->addressFull(), address);
    EXPECT_EQ(f.wallet->identitySource(), WalletIdentitySource::imported);
    EXPECT_EQ(syncWait(f.wallet->exportMnemonicPhrase()), phrase);
}

TEST_F(WalletBackupTest, KeyOnlyIdentityPrintsTheNoteAndAKeyPayloadInGerman) {
    syncWait(f.wallet->init());
    // Importing a bare key replaces the identity made by init() with one that has no phrase.
    syncWait(f.wallet->importFromBackup(test::kIdentityJunkKey));
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/identity_de.qm")));
    // The translator has to be in place before exportTo runs, since backupTexts() is called in
    // there and fetches the printed words. It is taken out again right after the export so that
    // later tests see the usual language.
    QCoreApplication::installTranslator(&german);
    const QString pdf = exportTo(QStringLiteral("key.pdf"));
    QCoreApplication::removeTranslator(&german);

    const ReadBack back = readBack(pdf, f.dir.path());
    EXPECT_EQ(back.qr, QStringLiteral("velkaris:wallet:0x") + test::kIdentityJunkKey);
    const QString flat = back.text.simplified();
    for (const QString& expected :
         {QStringLiteral("Velkaris Wallet-Backup"), QStringLiteral("VERTRAULICH — Enthält"),
          QStringLiteral("Privater Schlüssel"), QStringLiteral("0x") + test::kIdentityJunkKey,
          QStringLiteral("Diese Wallet wurde vor Einführung der Wortliste erstellt."),
          QStringLiteral("PDF offline aufbewahren.")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << flat.toStdString();
    // With no phrase to print, its heading must be missing too, not just left without words below
    // it.
    EXPECT_FALSE(flat.contains(QStringLiteral("Wiederherstellungsphrase (12 Wörter)")));
}

TEST_F(WalletBackupTest, CancelledSaveWritesNothingAndAMissingIdentityIsRefused) {
    syncWait(f.wallet->init());
    auto service = f.container.read(walletBackupServiceProvider);
    // An empty path is how the scripted dialog plays a cancelled save: the export returns nothing
    // and leaves no PDF in the folder.
    f.dialogs->savePath.reset();
    EXPECT_EQ(syncWait(service->exportBackupPdf(IdentityScreen::backupTexts())), std::nullopt);
    EXPECT_TRUE(QDir(f.dir.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());

    // The store has to fail and the session has to be dropped, so that no identity remains to
    // export. The counter is set to zero because the cancelled export above may have raised it.
    f.keyStore->setFailing(true);
    f.wallet->resetSession();
    f.dialogs->saveAsked = 0;
    try {
        syncWait(service->exportBackupPdf(IdentityScreen::backupTexts()));
        FAIL() << "exported without an identity";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "No wallet to back up");
    }
    // The refusal comes before the dialog: nobody is asked for a file name when there is nothing
    // to save.
    EXPECT_EQ(f.dialogs->saveAsked, 0);
}

TEST(WalletBackupPayload, PhraseWhenOneIsStoredElseTheKey) {
    // Blanks and line breaks between the words shrink to single spaces, so the phrase has one form
    // in the code. A phrase of blanks alone counts as none and the key is used, with 0x put in
    // front: "ab" becomes "velkaris:wallet:0xab".
    EXPECT_EQ(WalletBackupPdf::qrPayload(QStringLiteral("  abandon  ability\nable "), QStringLiteral("ab")),
              QStringLiteral("velkaris:mnemonic:abandon ability able"));
    EXPECT_EQ(WalletBackupPdf::qrPayload(QStringLiteral(" \n"), QStringLiteral("ab")),
              QStringLiteral("velkaris:wallet:0xab"));
    EXPECT_EQ(WalletBackupPdf::qrPayload(std::nullopt, QStringLiteral("ab")), QStringLiteral("velkaris:wallet:0xab"));
}

// The scan screen: codes read from a picture (no camera here) or pasted.
class WalletScanTest : public ::testing::Test {
protected:
    // The settings page is opened first so that the scan page lies on top of it and has somewhere
    // to return to. The task from pushForResult is kept, because its value arrives when the scan
    // page closes. Null means the page was not found, so callers assert on it.
    WalletBackupQrScanScreen* openScan() {
        f.open<QWidget>(QStringLiteral("/settings/identity"));
        scanResult.emplace(f.router->pushForResult(QStringLiteral("/settings/identity/wallet-scan")));
        test::pumpEvents(20);
        return f.view.findChild<WalletBackupQrScanScreen*>();
    }
    // Produces PNG bytes in memory, the form readPicture takes. The buffer has to be open for
    // writing before save() can use it.
    static QByteArray qrPicture(const QString& text) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QrCodeMatrix::encode(text.toUtf8())->toImage(6).save(&buffer, "PNG");
        return png;
    }
    IdentityFixture f;
    // Empty until openScan() fills it. Tests move the task out to await it, so it can be awaited
    // once per opened page.
    std::optional<QCoro::Task<std::any>> scanResult;
};

TEST_F(WalletScanTest, PictureOfAWebAddressIsRefusedAndABackupCodeIsTaken) {
    auto* scan = openScan();
    ASSERT_NE(scan, nullptr);
    // The picture does hold a readable code, just not a backup one. This notice differs from the
    // one for a picture without a code, and the page stays open for another try.
    scan->readPicture(qrPicture(QStringLiteral("https://example.org/wallet")));
    EXPECT_EQ(test::currentNotice(), QStringLiteral("Not a valid Velkaris wallet backup QR code."));
    EXPECT_EQ(f.currentRoute(), QStringLiteral("settingsIdentityWalletScan"));

    scan->readPicture(QByteArray("not a picture"));
    EXPECT_EQ(test::currentNotice(), QStringLiteral("No QR code found in this picture."));

    const QString payload = QStringLiteral("VELKARIS:WALLET:0x") + test::kIdentityJunkKey;
    // The blanks around the payload are cut off, but its upper-case prefix comes back as scanned:
    // the case is ignored for the check and not changed.
    scan->readPicture(qrPicture(QStringLiteral("  ") + payload + QStringLiteral("\n")));
    const std::any result = syncWait(std::move(*scanResult));
    // The pointer form of any_cast gives null for a wrong type, so the test stops here with a
    // clear failure instead of an exception.
    ASSERT_NE(std::any_cast<QString>(&result), nullptr);
    EXPECT_EQ(std::any_cast<QString>(result), payload);
    EXPECT_EQ(f.currentRoute(), QStringLiteral("settingsIdentity"));
}

TEST_F(WalletScanTest, PastedTextCountsLikeAScanAndBlankTextIsIgnored) {
    auto* scan = openScan();
    ASSERT_NE(scan, nullptr);
    // Blank input is neither an error nor a result: no notice appears and the page goes on
    // waiting.
    scan->pasteField()->setPlainText(QStringLiteral("   \n"));
    scan->useTextButton()->click();
    EXPECT_TRUE(test::currentNotice().isEmpty());
    EXPECT_FALSE(scan->hasAccepted());
    const QString payload = QStringLiteral("velkaris:mnemonic:") + test::kIdentityJunkPhrase;
    scan->pasteField()->setPlainText(payload);
    scan->useTextButton()->click();
    const std::any result = syncWait(std::move(*scanResult));
    EXPECT_EQ(std::any_cast<QString>(result), payload);
}

// Only the start is judged: "abandon" alone is no full phrase and still passes, so whoever imports
// the payload has to check the rest. The bare "velkaris:" is not enough either, as the lan code
// shows.
TEST(WalletScanPayload, OnlyBackupPrefixesInAnyCase) {
    EXPECT_TRUE(WalletBackupQrScanScreen::isValidPayload(QStringLiteral("  Velkaris:Mnemonic:abandon")));
    EXPECT_TRUE(WalletBackupQrScanScreen::isValidPayload(QStringLiteral("VELKARIS:WALLET:0xab")));
    EXPECT_FALSE(WalletBackupQrScanScreen::isValidPayload(QStringLiteral("https://velkaris.example/wallet")));
    EXPECT_FALSE(WalletBackupQrScanScreen::isValidPayload(QStringLiteral("velkaris:lan:abc")));
}

} // namespace
} // namespace velkaris
