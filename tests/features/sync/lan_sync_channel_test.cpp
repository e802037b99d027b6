/*
 * Checks the Wi-Fi sync channel from the inside out: the encrypted records, the pairing payload,
 * the messages and their hello check, the percentage, and last the framing over a real socket. Two
 * crypto objects made from one secret, one per side, stand for the two devices, and each keeps a
 * counter, so records must be decrypted in the order they were encrypted. The framing tests join
 * these parts: a message is encoded, encrypted by the host side, given a length prefix and written
 * raw, and the socket under test must turn it back into the message.
 */
#include "features/sync/data/lan_socket_exception.h"
#include "features/sync/data/lan_sync_socket.h"
#include "features/sync/domain/lan_message_format_exception.h"
#include "features/sync/domain/lan_qr_payload.h"
#include "features/sync/domain/lan_sync_crypto.h"
#include "features/sync/domain/lan_sync_crypto_exception.h"
#include "features/sync/domain/lan_sync_message.h"
#include "features/sync/domain/lan_sync_progress.h"
#include "support/test_support.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace lan_channel_test {

using Side = LanSyncCrypto::Side;

const QString kSecret = QStringLiteral("q1Tu2fO5q3JoMWJcv2ApxlB4ZEDegQLswepcMki4EHD=");

// Returns the code of the crypto exception, or a word that is none of the expected codes when
// nothing was thrown, so a record let through shows up as a plain text mismatch.
QString cryptoCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const LanSyncCryptoException& e) {
        return e.code();
    }
    return QStringLiteral("accepted");
}

// Each side writes its own direction tag, 1 for the host and 2 for the client, so the two can both
// start counting at 0 under one key without using a nonce twice.
TEST(LanSyncCryptoTest, BothSidesDeriveOneKeyAndNeverShareANonce) {
    EXPECT_EQ(std::strlen(LanSyncCrypto::kChannelLabel), 20u);
    auto host = LanSyncCrypto::fromPairingSecret(kSecret, Side::host);
    auto client = LanSyncCrypto::fromPairingSecret(kSecret, Side::client);
    const QByteArray h0 = host.encrypt("first");
    const QByteArray h1 = host.encrypt("second");
    const QByteArray c0 = client.encrypt("first");
    // Direction tag, then the counter, big-endian.
    EXPECT_EQ(h0.left(12).toHex(), "000000010000000000000000");
    EXPECT_EQ(h1.left(12).toHex(), "000000010000000000000001");
    EXPECT_EQ(c0.left(12).toHex(), "000000020000000000000000");
    // Five bytes of text plus 28 of overhead: the 12 leading bytes checked above and 16 more.
    EXPECT_EQ(h0.size(), 5 + 28);
    EXPECT_EQ(client.decrypt(h0), "first");
    EXPECT_EQ(client.decrypt(h1), "second");
    EXPECT_EQ(host.decrypt(c0), "first");
}

// Every record a receiver must refuse, each tried on a fresh channel.
TEST(LanSyncCryptoTest, RefusesShortForgedReplayedReorderedAndReflectedRecords) {
    auto sender = LanSyncCrypto::fromPairingSecret(kSecret, Side::host);
    const QByteArray r0 = sender.encrypt("zero");
    const QByteArray r1 = sender.encrypt("one");
    const auto receiver = [] { return LanSyncCrypto::fromPairingSecret(kSecret, Side::client); };

    // 28 bytes are the overhead alone, with no byte of text, and are refused for their length
    // under a code of their own.
    EXPECT_EQ(cryptoCode([&] { receiver().decrypt(QByteArray(28, 'x')); }), "payload_too_short");
    // Flips the lowest bit of each byte in turn, so nonce, text and the closing bytes are all
    // shown to be covered. A new receiver each time keeps one attempt from influencing the next.
    for (int i = 0; i < r0.size(); ++i) {
        QByteArray flipped = r0;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
        EXPECT_EQ(cryptoCode([&] { receiver().decrypt(flipped); }), "auth_failed") << "byte " << i;
    }
    // The first decryption moves the receiver on to counter 1, so the same record with counter 0
    // no longer matches.
    EXPECT_EQ(cryptoCode([&] {
                  auto rx = receiver();
                  rx.decrypt(r0);
                  rx.decrypt(r0);
              }),
              "auth_failed")
        << "replay";
    // A fresh receiver expects counter 0 and this record carries 1. A gap is refused just like a
    // repeat.
    EXPECT_EQ(cryptoCode([&] { receiver().decrypt(r1); }), "auth_failed") << "reordered";
    // The record carries the host's own direction tag, while a host accepts only the client's.
    // Without that check a device could be made to read its own words as the peer's.
    EXPECT_EQ(cryptoCode([&] { LanSyncCrypto::fromPairingSecret(kSecret, Side::host).decrypt(r0); }),
              "auth_failed")
        << "sent back to its sender";
    EXPECT_EQ(cryptoCode([&] {
                  LanSyncCrypto::fromPairingSecret(kSecret + QStringLiteral("x"), Side::client).decrypt(r0);
              }),
              "auth_failed")
        << "another secret";
}

// The expiry is 2024-03-05T10:05:00Z, the date that a refused case below replaces in the text.
LanQrPayload samplePayload() {
    return LanQrPayload{QStringLiteral("192.168.1.20"),
                        40404,
                        QStringLiteral("3f0c1d8e-9a4b-4c2d-8e1f-0a1b2c3d4e5f"),
                        kSecret,
                        QStringLiteral("host-device"),
                        QStringLiteral("Küchen-PC"),
                        Instant::fromSeconds(1709633100)};
}

TEST(LanQrPayloadTest, RoundTripsItsTextAndRefusesEveryOtherText) {
    const LanQrPayload p = samplePayload();
    const QString text = QString::fromUtf8(p.toJsonString());
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"v\":2,\"host\":\"192.168.1.20\",\"port\":40404,")));
    EXPECT_EQ(LanQrPayload::tryParse(text), p);

    // Replaces one part of a valid text. If the part were not found, the text would stay valid and
    // its case would fail, so a typo here cannot pass unnoticed.
    const auto with = [&](const char* from, const char* to) {
        QString t = text;
        t.replace(QString::fromUtf8(from), QString::fromUtf8(to));
        return t;
    };
    // Each text differs from a readable one in a single respect or is something else altogether.
    // The port 4294967297 is 2^32 + 1, which would turn into the valid port 1 if it were cut to 32
    // or 16 bits before the range check.
    const struct {
        const char* name;
        QString text;
    } refused[] = {
        {"version 1", with("\"v\":2", "\"v\":1")},
        {"version as text", with("\"v\":2", "\"v\":\"2\"")},
        {"port as text", with("\"port\":40404", "\"port\":\"40404\"")},
        {"port out of range", with("\"port\":40404", "\"port\":4294967297")},
        {"unparsable date", with("2024-03-05T10:05:00.000Z", "yesterday")},
        {"missing secret", with("\"pairingSecret\"", "\"secret\"")},
        {"web address", QStringLiteral("https://example.org/sync")},
        {"array", QStringLiteral("[2]")},
        {"empty", QString()},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(LanQrPayload::tryParse(c.text)) << c.name;

    // The label is the one part tested here that may be missing; a default takes its place.
    const auto unlabelled = LanQrPayload::tryParse(with(",\"deviceLabel\":\"Küchen-PC\"", ""));
    ASSERT_TRUE(unlabelled);
    EXPECT_EQ(unlabelled->deviceLabel, "Velkaris");
    // The limit is inclusive: at the expiry instant itself the code still counts as valid, and one
    // second later it does not.
    EXPECT_TRUE(p.isExpired(p.expiresAt.plusSeconds(1)));
    EXPECT_FALSE(p.isExpired(p.expiresAt));
}

TEST(LanSyncMessageTest, ReadersToleratePartsTheProtocolLeavesOut) {
    const auto parsed = [](const char* json) { return LanSyncMessage::decode(QByteArray(json)); };
    EXPECT_EQ(parsed(R"({"type":"error"})").errorCode(), "unknown");
    EXPECT_TRUE(parsed(R"({"type":"request"})").requestedFileNames().isEmpty());
    const EntryCatalog catalog =
        parsed(R"({"type":"catalog","fingerprints":["b","a"],"entriesByUuid":{"u1":"a"}})").entryCatalog();
    // Reading keeps the order in which the fingerprints arrived, b before a.
    EXPECT_EQ(catalog.fingerprints.toList(), (QStringList{"b", "a"}));
    EXPECT_EQ(catalog.entriesByUuid.value("u1"), "a");
    EXPECT_TRUE(catalog.attachmentDigestsByUuid.isEmpty());

    EntryCatalog own;
    own.fingerprints.insert("f2");
    own.fingerprints.insert("f1");
    // Writing sorts: f2 went in first and f1 comes out first. The empty entry map is written all
    // the same, while the empty attachment digests are left out.
    EXPECT_EQ(LanSyncMessage::catalog(own).encoded(), R"({"type":"catalog","fingerprints":["f1","f2"],"entriesByUuid":{}})");

    // The byte 0xff cannot occur in UTF-8, so the text is refused as a whole and not repaired.
    EXPECT_THROW(parsed("{\"type\":\"done\"\xff}"), LanMessageFormatException);
    EXPECT_THROW(parsed("not json"), LanMessageFormatException);
    // Valid JSON of the wrong shape must throw as well; which exception it is stays open here.
    EXPECT_ANY_THROW(parsed("[1]"));
    EXPECT_ANY_THROW(parsed(R"({"type":7})"));
}

TEST(LanSyncMessageTest, HelloOpensASessionOnlyWithTheCodesSecretFromAnotherDevice) {
    const LanQrPayload p = samplePayload();
    // Ten seconds before the expiry, so each refusal below that uses it has another cause than
    // time.
    const Instant now = p.expiresAt.plusSeconds(-10);
    const auto hello = [&](const QString& device, const QString& secret, const QString& session) {
        return LanSyncMessage::hello(device, QStringLiteral("Laptop"), secret, session);
    };
    EXPECT_TRUE(validateLanHello(hello("client", p.pairingSecret, p.sessionId), p, now));
    EXPECT_FALSE(validateLanHello(hello("client", p.pairingSecret, p.sessionId), p, p.expiresAt.plusSeconds(1)))
        << "expired";
    EXPECT_FALSE(validateLanHello(hello("host-device", p.pairingSecret, p.sessionId), p, now)) << "host itself";
    // Same length as the real secret, with only the last character changed, so a comparison that
    // stops early would let it through.
    EXPECT_FALSE(validateLanHello(hello("client", kSecret.left(43) + "A", p.sessionId), p, now)) << "secret";
    EXPECT_FALSE(validateLanHello(hello("client", p.pairingSecret, "restarted"), p, now)) << "session";
    EXPECT_FALSE(validateLanHello(LanSyncMessage::done(), p, now)) << "type";
}

TEST(LanSyncProgressTest, TransferPercentRoundsAndIsZeroWithoutATotal) {
    EXPECT_EQ(LanSyncProgress::transferring(5, 7).transferPercent(), 71);
    EXPECT_EQ(LanSyncProgress::transferring(1, 200).transferPercent(), 1); // 0.5 rounds up
    EXPECT_EQ(LanSyncProgress::transferring(9, 0).transferPercent(), 0);
    // 9 of 7 would be 129 percent and is held at 100.
    EXPECT_EQ(LanSyncProgress::transferring(9, 7).transferPercent(), 100);
}

// A connected pair of sockets on loopback: `raw` writes bytes as they
// should arrive, `framed` reads them as the client side of a channel.
class LanFramingTest : public ::testing::Test {
protected:
    // Connects the two sockets within one thread, so the server's wait has to come before the
    // accepted socket is fetched. Port 0 lets the system pick a free one.
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        auto* out = new QTcpSocket;
        out->connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(server.waitForNewConnection(5000));
        raw.reset(server.nextPendingConnection());
        // Qt makes an accepted socket a child of its server; without the parent, the smart pointer
        // is its only owner.
        raw->setParent(nullptr);
        ASSERT_TRUE(out->waitForConnected(5000));
        framed = std::make_shared<LanSyncSocket>(out, LanSyncCrypto::fromPairingSecret(kSecret, Side::client));
    }
    // Puts the record's length in front as four bytes, highest first: a record of 33 bytes starts
    // with 00 00 00 21.
    static QByteArray frame(const QByteArray& record) {
        const auto n = static_cast<quint32>(record.size());
        QByteArray out;
        out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        return out + record;
    }

    QTcpServer server;
    std::unique_ptr<QTcpSocket> raw;
    std::shared_ptr<LanSyncSocket> framed;
    // Its counter runs on across calls, so a test must write records in the order it encrypted
    // them.
    LanSyncCrypto hostSide = LanSyncCrypto::fromPairingSecret(kSecret, Side::host);
};

TEST_F(LanFramingTest, AssemblesSplitFramesAndSeparatesJoinedOnes) {
    const QByteArray first = frame(hostSide.encrypt(LanSyncMessage::helloOk().encoded()));
    const QByteArray second = frame(hostSide.encrypt(LanSyncMessage::done().encoded()));
    const QByteArray third = frame(hostSide.encrypt(LanSyncMessage::error().encoded()));
    // The first byte by byte, the second and the third in one segment.
    for (const char c : first) {
        raw->write(&c, 1);
        raw->flush();
        // Lets each byte arrive by itself, so the reader meets an incomplete length and then an
        // incomplete record.
        pumpEvents(1);
    }
    raw->write(second + third);
    raw->flush();
    EXPECT_EQ(syncWait(framed->readMessage()).type(), "hello_ok");
    EXPECT_EQ(syncWait(framed->readMessage()).type(), "done");
    // An error built without a code says pairing_failed, unlike one received without a code, which
    // reads as unknown.
    EXPECT_EQ(syncWait(framed->readMessage()).errorCode(), "pairing_failed");
}

TEST_F(LanFramingTest, RefusesALengthBeyondThePairingLimitBeforeBufferingIt) {
    // Announces 4294967295 bytes and sends none of them, so the exception can only come from the
    // length itself.
    raw->write(QByteArray::fromHex("ffffffff"));
    raw->flush();
    EXPECT_THROW(syncWait(framed->readMessage()), LanMessageFormatException);
}

TEST_F(LanFramingTest, AReadWaitingWhenThePeerHangsUpEndsClosed) {
    auto reading = framed->readMessage();
    // Lets the read reach its wait before the peer closes; otherwise this would test a read on a
    // closed socket.
    pumpEvents(20);
    raw->close();
    try {
        syncWait(std::move(reading));
        FAIL() << "read succeeded";
    } catch (const LanSocketException& e) {
        EXPECT_EQ(e.code(), "closed");
    }
}

} // namespace lan_channel_test
} // namespace velkaris::test
