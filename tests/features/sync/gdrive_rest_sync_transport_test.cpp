// The Drive transport against the local Drive server: the requests it makes,
// the manifest in the app properties, paging, the folder's life and what a
// stalled or hostile server gets from it.

#include "features/sync/data/gdrive_api_exception.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_delta_app_properties.h"
#include "features/sync/data/gdrive_rest_sync_transport.h"
#include "features/sync/data/gdrive_sync_exception.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/data/transport_timeout_exception.h"
#include "fixed_gdrive_auth.h"
#include "support/drive_test_server.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velkaris::test {
namespace {

// Checks the Drive transport in two ways, then the test server itself. With the first fixture the
// transport talks to a local Drive server that keeps files and records requests, so tests compare
// both the results and the exact queries sent. The second fixture answers listings with JSON
// written by hand, keyed by page token, to show how odd, repeated or broken answers are read.
// After that come the byte limit of the app properties and a table of raw requests proving that
// the local server is strict, which the transport tests rely on.
class GDriveRestSyncTransportTest : public ::testing::Test {
protected:
    GDriveRestSyncTransportTest() {
        server.start();
        auth = std::make_shared<FixedGDriveAuth>(server);
        // The transport's own time limit is kept short so that the stall tests end quickly; their
        // syncWait calls allow five seconds, so this limit should be the one that strikes.
        transport = std::make_shared<GDriveRestSyncTransport>(auth, std::chrono::milliseconds(300));
        folder = server.addFolder("velkaris-sync");
    }
    // Matches the exact path, so requests for a single file or its content, whose paths go on with
    // an id, are left out. The order of arrival is kept.
    std::vector<DriveTestRequest> listings() const {
        std::vector<DriveTestRequest> out;
        for (const DriveTestRequest& r : server.requests())
            if (r.method == "GET" && r.path == "/drive/v3/files")
                out.push_back(r);
        return out;
    }
    // Pads the number with zeros to 64 characters: 7 becomes 63 zeros and a 7. With a key of two
    // or three characters this stays below the limit of 124 bytes for a property.
    static QString fingerprint(int i) { return QStringLiteral("%1").arg(i, 64, 10, QLatin1Char('0')); }

    // Declared first and therefore destroyed last, after the fixture has let go of the transport
    // and the sign-in that point to it.
    DriveTestServer server;
    std::shared_ptr<FixedGDriveAuth> auth;
    std::shared_ptr<GDriveRestSyncTransport> transport;
    QString folder;
};

TEST_F(GDriveRestSyncTransportTest, ListingsPageByHundredWithTheirExactQueries) {
    // The numbers are padded to three digits, so name order equals number order and the first and
    // last names can be checked.
    for (int i = 0; i < 250; ++i)
        server.addFile(QStringLiteral("dev_%1.tarvodelta").arg(i, 3, 10, QLatin1Char('0')), folder, "d");
    // The query can only ask for names that contain the extension, so the server returns this file
    // as well and the transport has to drop it. With it 251 files match, which makes pages of 100,
    // 100 and 51.
    server.addFile("dev_mid.tarvodelta.old", folder, "only contains the extension");
    server.addFile("key.tarvoidx", folder, "index");
    const std::vector<SyncFileMeta> deltas = syncWait(transport->listDeltas(folder));
    ASSERT_EQ(deltas.size(), 250u);
    EXPECT_EQ(deltas.front().fileName, "dev_000.tarvodelta");
    EXPECT_EQ(deltas.back().fileName, "dev_249.tarvodelta");
    const std::vector<DriveTestRequest> pages = listings();
    ASSERT_EQ(pages.size(), 3u);
    for (const DriveTestRequest& page : pages) {
        EXPECT_EQ(page.param("q"), QStringLiteral("'%1' in parents and trashed = false and name contains '.tarvodelta'")
                                       .arg(folder));
        EXPECT_EQ(page.param("pageSize"), "100");
        EXPECT_EQ(page.param("spaces"), "drive");
        EXPECT_EQ(page.param("fields"), "nextPageToken,files(id,name,size,modifiedTime,appProperties)");
    }
    EXPECT_TRUE(pages[0].param("pageToken").isEmpty());
    EXPECT_FALSE(pages[2].param("pageToken").isEmpty());

    // Without this the delta queries above would be counted among the index queries below.
    server.clearRequests();
    const std::vector<SyncIndexFile> indices = syncWait(transport->listIndices(folder));
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0].name, "key");
    EXPECT_EQ(indices[0].bytes, "index");
    ASSERT_EQ(listings().size(), 1u);
    EXPECT_EQ(listings()[0].param("q"),
              QStringLiteral("'%1' in parents and trashed = false and name contains '.tarvoidx'").arg(folder));
    // Indices need only the id and the name here, because their content is fetched by separate
    // downloads.
    EXPECT_EQ(listings()[0].param("fields"), "nextPageToken,files(id,name)");
}

TEST_F(GDriveRestSyncTransportTest, NamesWithApostrophesAreFoundByTheirEscapedQuery) {
    const QString name = QStringLiteral("o'brien_2024.tarvodelta");
    server.addFile(name, folder, "irish");
    server.addFile("o_other.tarvodelta", folder, "other");
    // Without a remote id the file is first looked up by name, which is the one listing request
    // examined below.
    EXPECT_EQ(syncWait(transport->readDelta(std::nullopt, name, folder)), "irish");
    const std::vector<DriveTestRequest> seen = listings();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].param("q"),
              QStringLiteral("'%1' in parents and name = 'o\\'brien_2024.tarvodelta' and trashed = false").arg(folder));
    EXPECT_EQ(seen[0].param("pageSize"), "1");
    EXPECT_EQ(seen[0].param("fields"), "files(id)");
    syncWait(transport->deleteDelta(name, folder));
    // Two files were there, and the one left is the neighbour whose name merely begins alike.
    EXPECT_EQ(server.childrenOf(folder).size(), 1u);
    try {
        syncWait(transport->readDelta(std::nullopt, name, folder));
        FAIL();
    } catch (const GDriveSyncException& e) {
        // A name that finds nothing is reported by the transport's own exception, not as a failed
        // Drive request.
        EXPECT_EQ(e.code(), "file_not_found");
    }
}

TEST_F(GDriveRestSyncTransportTest, TheManifestTravelsInTheAppPropertiesWithinDrivesLimits) {
    SyncFileMeta meta;
    meta.fileName = "3f2a_2024-05-01T10-00-00.000Z_c1of1.tarvodelta";
    meta.sha256 = "abc123";
    meta.deviceId = "3f2a";
    meta.exportedAt = Instant::fromSeconds(1714557600);
    // A fingerprint too long for its property is skipped and the next one
    // takes its key; 40 of them fill the 30 properties Drive allows.
    meta.fingerprints << fingerprint(0) << QString(125, QLatin1Char('x'));
    for (int i = 1; i < 40; ++i)
        meta.fingerprints << fingerprint(i);
    syncWait(transport->writeDelta("payload", folder, meta));
    // The same name and manifest a second time: unlike an index, a delta is never updated in
    // place.
    syncWait(transport->writeDelta("payload again", folder, meta));
    EXPECT_EQ(server.childrenOf(folder).size(), 2u) << "a delta is always a new file";
    const DriveTestFile stored = server.childrenOf(folder).front();
    // Three properties carry the digest, the device id and the export time, which leaves 27 of the
    // 30 for fingerprints, f0 to f26. The other 13 of the 40 usable ones are dropped without an
    // error.
    ASSERT_EQ(stored.appProperties.size(), 30u);
    EXPECT_EQ(stored.appProperties[3], (std::pair<QString, QString>{"f0", fingerprint(0)}));
    // The second fingerprint in the list was too long, but it leaves no gap in the numbering: the
    // third one takes f1.
    EXPECT_EQ(stored.appProperties[4], (std::pair<QString, QString>{"f1", fingerprint(1)}));
    EXPECT_EQ(stored.appProperties.back().first, "f26");

    const std::vector<SyncFileMeta> listed = syncWait(transport->listDeltas(folder));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].sha256, "abc123");
    EXPECT_EQ(listed[0].deviceId, "3f2a");
    EXPECT_EQ(listed[0].exportedAt, meta.exportedAt);
    // Both files have the same name, so the test does not rely on their order and compares the
    // sum: payload has 7 bytes, payload again has 13.
    EXPECT_EQ(listed[0].byteLength + listed[1].byteLength, 7 + 13);
    EXPECT_TRUE(listed[0].remoteFileId.has_value());
    ASSERT_EQ(listed[0].fingerprints.size(), 27);
    EXPECT_EQ(listed[0].fingerprints[1], fingerprint(1));
    // With two files of one name only the remote id can tell them apart, so the length must match
    // this very entry.
    EXPECT_EQ(syncWait(transport->readDelta(listed[1].remoteFileId, listed[1].fileName, folder)).size(),
              listed[1].byteLength);
}

TEST_F(GDriveRestSyncTransportTest, ListedMetaFallsBackWhereTheManifestIsSilent) {
    using Props = std::vector<std::pair<QString, QString>>;
    // The same time for the four files, so differences in the result come from their properties
    // and names alone.
    const qint64 modified = 1714557600000;
    server.addFile("a1_x.tarvodelta", folder, "1", Props{{"fps", "p,q"}, {"f0", "z"}, {"f1", "y"}}, modified);
    server.addFile("a2_x.tarvodelta", folder, "2", Props{{"f0", "p"}, {"f1", "q"}, {"f2", ""}, {"f3", "r"}}, modified);
    server.addFile("a3_x.tarvodelta", folder, "3", Props{{"exportedAt", "yesterday"}}, modified);
    server.addFile("a4_x.tarvodelta", folder, "4", Props{}, modified);
    const std::vector<SyncFileMeta> listed = syncWait(transport->listDeltas(folder));
    ASSERT_EQ(listed.size(), 4u);
    // The comma-separated fps property wins over the numbered ones, so z and y are ignored.
    EXPECT_EQ(listed[0].fingerprints, (QStringList{"p", "q"}));
    // Reading stops at the first empty numbered property: f2 is empty, so the r in f3 is not
    // reached.
    EXPECT_EQ(listed[1].fingerprints, (QStringList{"p", "q"}));
    EXPECT_EQ(listed[2].exportedAt, Instant()) << "an unreadable export time is the epoch";
    EXPECT_EQ(listed[3].exportedAt, Instant::fromMillis(modified)) << "no export time: Drive's modification time";
    // With no device id in the properties, the part of the name before the underscore is used.
    EXPECT_EQ(listed[3].deviceId, "a4");
    EXPECT_EQ(listed[3].sha256, "");
}

TEST_F(GDriveRestSyncTransportTest, IndexWritesUpdateInPlaceWithoutMovingTheFile) {
    syncWait(transport->writeIndex("v1", "key.tarvoidx", folder));
    const QString id = server.childrenOf(folder).at(0).id;
    // An update must not send parents again: the local server answers 403 when an update would
    // move the file. The unchanged id below shows that the file was updated, not deleted and made
    // anew.
    syncWait(transport->writeIndex("v2", "key.tarvoidx", folder));
    ASSERT_EQ(server.childrenOf(folder).size(), 1u);
    EXPECT_EQ(server.childrenOf(folder).at(0).id, id);
    EXPECT_EQ(server.childrenOf(folder).at(0).content, "v2");
}

TEST_F(GDriveRestSyncTransportTest, TheSyncFolderIsKeptFoundOrMadeAgain) {
    EXPECT_EQ(syncWait(transport->ensureSyncFolderId(folder)), folder);
    // A stored id is not enough, since a folder in the trash still has one. The transport has to
    // notice the trashed state and look for another folder.
    server.setTrashed(folder, true);
    const QString other = server.addFolder("velkaris-sync");
    EXPECT_EQ(syncWait(transport->ensureSyncFolderId(folder)), other) << "a trashed folder is searched by name";
    // Now neither folder can be used, so the search finds nothing and a new folder has to be
    // created.
    server.setTrashed(other, true);
    const QString made = syncWait(transport->ensureSyncFolderId(other));
    EXPECT_NE(made, folder);
    EXPECT_NE(made, other);
    bool found = false;
    // The new folder has no parent, so it is looked for among all the files of the server.
    for (const DriveTestFile& f : server.files())
        if (f.id == made) {
            found = true;
            EXPECT_EQ(f.name, "velkaris-sync");
            EXPECT_EQ(f.mimeType, "application/vnd.google-apps.folder");
            EXPECT_TRUE(f.parents.isEmpty());
        }
    EXPECT_TRUE(found);
    bool searched = false;
    // One matching query among the recorded listings is enough. It must name the folder type as
    // well, or an ordinary file of that name could be taken for the folder.
    for (const DriveTestRequest& r : listings())
        searched |= r.param("q") ==
                    "name = 'velkaris-sync' and mimeType = 'application/vnd.google-apps.folder' and trashed = false";
    EXPECT_TRUE(searched);
}

TEST_F(GDriveRestSyncTransportTest, AStalledServerFailsTheCallInsteadOfHoldingIt) {
    server.addFile("dev_1.tarvodelta", folder, "d");
    // Only content downloads stall. The listing and the lookup by name still get answers, so the
    // timeout below comes from the download step.
    server.stallWhen([](const DriveTestRequest& r) { return r.param("alt") == "media"; });
    EXPECT_EQ(syncWait(transport->listDeltas(folder)).size(), 1u);
    EXPECT_THROW(syncWait(transport->readDelta(std::nullopt, "dev_1.tarvodelta", folder), std::chrono::seconds(5)),
                 TransportTimeoutException);
    // Now no request is answered, so clearing the folder must give up as well instead of waiting.
    server.stallWhen([](const DriveTestRequest&) { return true; });
    EXPECT_THROW(syncWait(transport->deleteAllSyncFiles(folder), std::chrono::seconds(5)), TransportTimeoutException);
}

TEST_F(GDriveRestSyncTransportTest, IndexesDownloadAFewAtOnceAndComeBackInListingOrder) {
    QStringList ids;
    // Each index has its own length and letter, from one a to nine times i, so content handed to
    // the wrong name would be noticed.
    for (int i = 0; i < 9; ++i)
        ids << server.addFile(QStringLiteral("peer%1.tarvoidx").arg(i), folder, QByteArray(i + 1, char('a' + i)));
    // Drive lists the newest first. The first download stalls: the next
    // five are already under way, the rest wait for their turn, and the
    // stall fails the whole listing.
    const QString first = ids.back();
    server.stallWhen([first](const DriveTestRequest& r) { return r.path.endsWith(first); });
    EXPECT_THROW(syncWait(transport->listIndices(folder), std::chrono::seconds(5)), TransportTimeoutException);
    QStringList asked;
    for (const DriveTestRequest& r : server.requests())
        if (r.param("alt") == "media")
            asked << r.path.section(QLatin1Char('/'), -1);
    asked.sort();
    // The ids of peer3 to peer8: the stalled download and the five behind it. Peers 0 to 2 must
    // not appear, although the server does answer the other five, so starting new downloads past
    // the stalled one would break this.
    QStringList expected = ids.mid(3);
    // Both lists are sorted because downloads that run side by side may reach the server in any
    // order.
    expected.sort();
    EXPECT_EQ(asked, expected);

    server.stallWhen([](const DriveTestRequest&) { return false; });
    const std::vector<SyncIndexFile> indices = syncWait(transport->listIndices(folder), std::chrono::seconds(5));
    ASSERT_EQ(indices.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        // Newest first means the reverse of creation: position 0 is peer8 with nine bytes,
        // position 8 is peer0 with one.
        const int made = 8 - i;
        EXPECT_EQ(indices[i].name, QStringLiteral("peer%1").arg(made));
        EXPECT_EQ(indices[i].bytes, QByteArray(made + 1, char('a' + made)));
    }
}

TEST_F(GDriveRestSyncTransportTest, ServerDataStaysData) {
    // An id that reads like a path step addresses that id, nothing else.
    EXPECT_THROW(syncWait(transport->readDelta(QStringLiteral("../about"), "x.tarvodelta", folder)),
                 GDriveApiException);
    const std::vector<DriveTestRequest> seen = server.requests();
    ASSERT_FALSE(seen.empty());
    // The id arrives as it was given. Had the parent step been resolved on the way, the path would
    // read /drive/v3/about and address something else.
    EXPECT_EQ(seen.back().path, "/drive/v3/files/../about");
    // A download larger than a sync file of its kind can be is refused as
    // soon as its length is announced.
    server.addFile("big.tarvoidx", folder, QByteArray(1024, 'x'));
    // The same file is accepted while its true length is announced, so the refusal below is due to
    // the announcement alone.
    EXPECT_EQ(syncWait(transport->listIndices(folder)).size(), 1u);
    // Only the announced length changes; the content stays at 1024 bytes. The transport therefore
    // has to judge by the announcement and not by counting what arrives.
    server.announcedDownloadLength = SyncFileLimits::maxIndexFileBytes + 1;
    try {
        syncWait(transport->listIndices(folder), std::chrono::seconds(5));
        FAIL();
    } catch (const GDriveSyncException& e) {
        EXPECT_EQ(e.code(), "file_too_large");
    }
}

TEST_F(GDriveRestSyncTransportTest, APageTokenHandedOutTwiceEndsTheListingAsUnreadable) {
    // Enough files for four pages, so a token is still handed out on the second page and can be
    // repeated there.
    for (int i = 0; i < 350; ++i)
        server.addFile(QStringLiteral("dev_%1.tarvodelta").arg(i, 3, 10, QLatin1Char('0')), folder, "d");
    server.repeatPageToken = true;
    EXPECT_THROW(syncWait(transport->listDeltas(folder), std::chrono::seconds(10)), GDriveApiException);
    // Without a check for repeated tokens the listing would go round without end. The bound leaves
    // room for one request beyond the two needed to see the repetition.
    EXPECT_LE(listings().size(), 3u);
}

TEST_F(GDriveRestSyncTransportTest, NobodySignedInFailsBeforeAnyRequest) {
    auth->signedIn = false;
    try {
        syncWait(transport->listDeltas(folder));
        FAIL();
    } catch (const GDriveAuthException& e) {
        EXPECT_EQ(e.code(), "not_signed_in");
    }
    // The missing sign-in must be noticed before the network is used at all.
    EXPECT_TRUE(server.requests().empty());
}

// Listing answers written by hand, one per page token: what the transport
// reads from them and what it refuses.
class GDriveListingAnswerTest : public ::testing::Test {
protected:
    // Picks the answer by the page token; the first request has none and gets the entry under the
    // empty key. A token with no entry is answered with 400, so a token that was misread fails the
    // listing instead of passing unnoticed.
    GDriveListingAnswerTest() : http([this](const HttpRequest& request) {
        const auto page = pages.find(request.param("pageToken"));
        return page == pages.end() ? HttpResponse::json("{}", 400) : HttpResponse::json(page->second);
    }) {
        http.start();
        transport = std::make_shared<GDriveRestSyncTransport>(std::make_shared<FixedGDriveAuth>(http.baseUrl()),
                                                              std::chrono::seconds(5));
    }
    std::vector<SyncFileMeta> listDeltas() { return syncWait(transport->listDeltas("folder")); }

    // Declared before the server whose handler reads it, so it is still there when the server is
    // destroyed.
    std::map<QString, QByteArray> pages;
    LocalHttpServer http;
    std::shared_ptr<GDriveRestSyncTransport> transport;
};

TEST_F(GDriveListingAnswerTest, OnlyWhatTheListingUsesIsReadAndTheLastOfATwiceGivenMemberCounts) {
    // Five entries, of which the text and the array are skipped because they are no objects. The
    // nested name and the nested f0 are decoys that must not be taken for the outer members. In i2
    // the later values count: size goes from 1 to 2, and f0 from p to an object, which is no
    // fingerprint.
    pages[""] = R"({"kind": "drive#fileList", "incompleteSearch": false, "files": [
        {"id": 7, "name": "b_x.tarvodelta", "size": "12", "extra": {"x": [1, {"name": "inner"}]},
         "appProperties": {"sha256": "s", "nested": {"f0": "no"}, "deviceId": 5, "f0": "p", "f1": ["q"]}},
        "not a file", [{"name": "nor this.tarvodelta"}],
        {"id": "i2", "name": "a_x.tarvodelta", "size": "1", "size": "2", "modifiedTime": null,
         "appProperties": {"sha256": "first", "f0": "p", "sha256": "last", "f0": {}}},
        {"id": "i3", "name": "c_x.tarvodelta", "appProperties": {"sha256": "gone"}, "appProperties": "none"}]})";
    const std::vector<SyncFileMeta> listed = listDeltas();
    ASSERT_EQ(listed.size(), 3u);
    // The result is sorted by name, so the entry given second comes first.
    EXPECT_EQ(listed[0].fileName, "a_x.tarvodelta");
    EXPECT_EQ(listed[0].remoteFileId, "i2");
    EXPECT_EQ(listed[0].byteLength, 2);
    EXPECT_EQ(listed[0].sha256, "last");
    EXPECT_TRUE(listed[0].fingerprints.isEmpty()) << "f0 ended as no text";
    EXPECT_EQ(listed[1].fileName, "b_x.tarvodelta");
    EXPECT_EQ(listed[1].remoteFileId, "") << "an id that is no text";
    EXPECT_EQ(listed[1].byteLength, 12);
    EXPECT_EQ(listed[1].sha256, "s");
    EXPECT_EQ(listed[1].deviceId, "b") << "a device id that is no text falls back to the name";
    // f1 is an array and not text, so the fingerprints end after f0.
    EXPECT_EQ(listed[1].fingerprints, QStringList{"p"});
    EXPECT_EQ(listed[2].sha256, "") << "app properties replaced by no object";

    // The last of two members counts here too: the second files is no list, so the first one is
    // discarded and the result is empty rather than an error.
    pages[""] = R"({"files": [{"id": "1", "name": "a.tarvodelta"}], "files": {"id": "2"}})";
    EXPECT_TRUE(listDeltas().empty()) << "files given again as no list";
}

// An answer made long enough to arrive in many pieces: the next page may then
// be asked for from its first bytes, before the rest has come.
QByteArray arrivingInPieces(const QByteArray& answer) {
    // The answer must contain a files member, since the padding goes right before it. A token
    // placed ahead of files then arrives early, and one placed after files arrives last.
    const qsizetype files = answer.indexOf("\"files\"");
    return answer.left(files) + "\"padding\": \"" + QByteArray(400 * 1024, 'p') + "\", " + answer.mid(files);
}

TEST_F(GDriveListingAnswerTest, TheTokenPagesOnWhereverTheAnswerPutsIt) {
    // Each chain of pages runs once with short answers and once with padded ones, as the token can
    // be picked up in a different way in each case.
    for (const bool long_ : {false, true}) {
        const auto answer = [&](const QByteArray& text) { return long_ ? arrivingInPieces(text) : text; };
        // Here the token follows the files, so in the padded form it comes after all the padding.
        pages[""] = answer(R"({"files": [{"id": "1", "name": "c.tarvodelta"}], "nextPageToken": "two"})");
        pages["two"] = answer(R"({"nextPageToken": "three", "files": [{"id": "2", "name": "b.tarvodelta"}]})");
        // An escaped token is read from the whole answer.
        pages["three"] = answer(R"({"nextPageToken": "f\u006Fur", "files": [{"id": "3", "name": "a.tarvodelta"}]})");
        // An empty token ends the listing just as a missing one does; the spaces around the member
        // must not hide it.
        pages["four"] = answer(R"({ "nextPageToken" : "", "files": [{"id": "4", "name": "d.tarvodelta"}]})");
        const std::vector<SyncFileMeta> listed = listDeltas();
        ASSERT_EQ(listed.size(), 4u) << long_;
        // The pages bring c, b, a and d in turn. Sorted by name their ids are 3, 2, 1 and 4, so
        // all four pages were read and merged.
        EXPECT_EQ(listed[0].remoteFileId, "3");
        EXPECT_EQ(listed[2].remoteFileId, "1");
        EXPECT_EQ(listed[3].remoteFileId, "4");
    }
}

TEST_F(GDriveListingAnswerTest, UnreadableAnswersFailTheListingAndLeaveTheTransportUsable) {
    // Besides text that is no object or no JSON, these cover an answer that breaks off, a token
    // given twice with different values, text after the end and a byte that is not valid UTF-8.
    const std::vector<QByteArray> unreadable{
        "[]",
        "not json",
        R"({"files": [{"id": "1", "name": "a.tarvodelta"})",
        // The next page may already be asked for with the first token.
        R"({"nextPageToken": "two", "nextPageToken": "three", "files": []})",
        // Broken after a token: the next page was asked for already.
        R"({"nextPageToken": "two", "files": [{"id": "1", "name": "a.tarvodelta"}]} trailing)",
        "{\"files\": [{\"name\": \"\xff.tarvodelta\"}]}",
    };
    // The second page is sound, so a failure can only come from the first one. Without it the
    // request for that page would fail and hide an answer wrongly accepted.
    pages["two"] = R"({"files": []})";
    for (const QByteArray& answer : unreadable) {
        pages[""] = answer;
        EXPECT_THROW(listDeltas(), GDriveApiException) << answer.toStdString();
        // Answers without a files member have no place for the padding and are tried in the short
        // form only.
        if (answer.contains("\"files\"")) {
            pages[""] = arrivingInPieces(answer);
            EXPECT_THROW(listDeltas(), GDriveApiException) << "in pieces: " << answer.toStdString();
        }
    }
    // The same transport object has just been through all the failures, including pages asked for
    // ahead of time. A correct result shows that nothing of them is left in its state.
    pages[""] = R"({"nextPageToken": "two", "files": [{"id": "1", "name": "a.tarvodelta"}]})";
    EXPECT_EQ(listDeltas().size(), 1u);
    // A page that hands out the token it was asked with, read from its
    // first bytes or from the whole answer.
    for (const bool long_ : {false, true}) {
        pages[""] = R"({"nextPageToken": "two", "files": []})";
        // This page points back to itself. Accepting the token would ask for the same page for
        // ever.
        pages["two"] = R"({"nextPageToken": "two", "files": []})";
        if (long_)
            pages["two"] = arrivingInPieces(pages["two"]);
        EXPECT_THROW(listDeltas(), GDriveApiException) << long_;
    }
}

TEST(GDriveDeltaAppPropertiesTest, MultiByteFingerprintsCountTheirBytes) {
    SyncFileMeta meta;
    // 61 three-byte characters: 183 bytes, far over the limit though only 61 characters.
    meta.fingerprints << QString(61, QChar(0x20AC)) << QString(120, QLatin1Char('a')) << QString(123, QLatin1Char('b'));
    const auto props = GDriveDeltaAppProperties::encode(meta);
    // Three fixed properties and a single fingerprint. The first one needs 2 + 183 = 185 bytes
    // with its key, and the last is one byte over the limit of 124.
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[3].first, "f0");
    EXPECT_EQ(props[3].second, QString(120, QLatin1Char('a'))) << "f0 + 120 bytes = 122; 'f0' + 123 = 125 is too long";
}

// Requests written by hand against the local Drive server: it must refuse
// what the real service refuses, or a transport that passes against it may
// lean on a leniency Drive does not have.
TEST(DriveTestServerTest, RefusesWhatDriveRefuses) {
    DriveTestServer server;
    server.start();
    const QString folder = server.addFolder("velkaris-sync");
    const QString file = server.addFile("a_1.tarvodelta", folder, "content");
    const QByteArray bearer = "Bearer " + DriveTestServer::kToken.toUtf8();
    const QByteArray json = "application/json; charset=UTF-8";
    // The boundary must match the separator lines that the multipart helper writes.
    const QByteArray related = "multipart/related; boundary=b";
    // Metadata of a new file in the folder with `count` app properties,
    // each of `bytes` bytes of key and value.
    const auto created = [&folder](int count, int bytes) {
        QByteArray props;
        for (int i = 0; i < count; ++i) {
            const QByteArray key = "k" + QByteArray::number(i);
            // The value is shortened by the length of its key so that the pair has exactly the
            // wanted size: for 124 bytes k0 gets 122 characters and k10 gets 121. The wanted size
            // must therefore be larger than the key.
            props += (i ? "," : "") + ('"' + key + "\":\"" + QByteArray(bytes - key.size(), 'v') + '"');
        }
        return R"({"name":"b_2.tarvodelta","parents":[")" + folder.toUtf8() + R"("],"appProperties":{)" +
               props + "}}";
    };
    const auto multipart = [](const QByteArray& metadata) {
        // A multipart body needs CRLF line ends, an empty line between the headers and the content
        // of a part, and two closing dashes after the last boundary.
        return "--b\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + metadata +
               "\r\n--b\r\nContent-Type: application/octet-stream\r\n\r\nnew content\r\n--b--\r\n";
    };
    const QString inFolder = QStringLiteral("'%1' in parents and trashed = false").arg(folder);
    const QString list = QStringLiteral("drive/v3/files");
    const QString upload = QStringLiteral("upload/drive/v3/files");
    using Params = std::vector<std::pair<QString, QString>>;
    const Params multipartUpload{{"uploadType", "multipart"}};
    struct Call {
        const char* what;
        int status;
        QByteArray verb;
        QString path;
        Params params;
        QByteArray contentType = {};
        QByteArray body = {};
        // None: the right bearer token.
        std::optional<QByteArray> authorization = {};
    };
    // The rows run in order against one server, so an accepted write changes what later rows meet.
    // An empty byte array as authorisation means that no header is sent, while leaving the field
    // out sends the right token. Several rows come in pairs around a limit: 1000 and 1001 files a
    // page, 124 and 125 bytes, 30 and 31 properties.
    const std::vector<Call> calls{
        {"a listing as the transport asks for it", 200, "GET", list,
         {{"q", inFolder}, {"pageSize", "100"}, {"spaces", "drive"},
          {"fields", "nextPageToken,files(id,name)"}}},
        {"no bearer token", 401, "GET", list, {{"q", inFolder}}, {}, {}, QByteArray()},
        {"another bearer token", 401, "GET", list, {{"q", inFolder}}, {}, {}, QByteArray("Bearer elsewhere")},
        {"an unknown file", 404, "GET", "drive/v3/files/1unknown", {}},
        {"deleting an unknown file", 404, "DELETE", "drive/v3/files/1unknown", {}},
        {"updating an unknown file", 404, "PATCH", upload + "/1unknown", multipartUpload, related,
         multipart("{}")},
        {"an apostrophe left unescaped", 400, "GET", list, {{"q", inFolder + " and name = 'o'brien'"}}},
        {"an escaped apostrophe", 200, "GET", list, {{"q", inFolder + R"( and name = 'o\'brien')"}}},
        {"an escape the query language lacks", 400, "GET", list, {{"q", inFolder + R"( and name = 'a\qb')"}}},
        {"a field the query language lacks", 400, "GET", list, {{"q", inFolder + " and colour = 'red'"}}},
        {"trashed compared with a string", 400, "GET", list, {{"q", "trashed = 'false'"}}},
        {"the largest page", 200, "GET", list, {{"q", inFolder}, {"pageSize", "1000"}}},
        {"a page too large", 400, "GET", list, {{"q", inFolder}, {"pageSize", "1001"}}},
        {"an empty page", 400, "GET", list, {{"q", inFolder}, {"pageSize", "0"}}},
        {"a page size that is no number", 400, "GET", list, {{"q", inFolder}, {"pageSize", "ten"}}},
        {"a page token never handed out", 400, "GET", list, {{"q", inFolder}, {"pageToken", "page-0-100"}}},
        {"an unknown field of the listed files", 400, "GET", list,
         {{"q", inFolder}, {"fields", "files(id,colour)"}}},
        {"an unknown field of one file", 400, "GET", "drive/v3/files/" + file, {{"fields", "id,colour"}}},
        {"another space", 400, "GET", list, {{"q", inFolder}, {"spaces", "appDataFolder"}}},
        {"30 properties of 124 bytes", 200, "POST", list, {}, json, created(30, 124)},
        {"a property of 125 bytes", 400, "POST", list, {}, json, created(1, 125)},
        {"31 properties", 403, "POST", list, {}, json, created(31, 10)},
        {"metadata sent as plain text", 400, "POST", list, {}, "text/plain", created(1, 10)},
        {"a parent that does not exist", 404, "POST", list, {}, json,
         R"({"name":"x","parents":["1unknown"]})"},
        {"a parent that is no text", 400, "POST", list, {}, json, R"({"name":"x","parents":[7]})"},
        {"a name that is no text", 400, "PATCH", upload + "/" + file, multipartUpload, related,
         multipart(R"({"name":7})")},
        {"an upload that is not multipart", 400, "POST", upload, {{"uploadType", "media"}}, related,
         multipart("{}")},
        {"an update of name and content", 200, "PATCH", upload + "/" + file, multipartUpload, related,
         multipart(R"({"name":"a_2.tarvodelta"})")},
        {"an update that moves the file", 403, "PATCH", upload + "/" + file, multipartUpload, related,
         multipart(R"({"parents":["elsewhere"]})")},
        {"the content of a folder", 403, "GET", "drive/v3/files/" + folder, {{"alt", "media"}}},
    };
    QNetworkAccessManager network;
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        QByteArray query;
        // Names and values are percent-encoded by hand so that apostrophes, backslashes and spaces
        // reach the server exactly as the row has them.
        for (const auto& [key, value] : call.params)
            query += (query.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' +
                     QUrl::toPercentEncoding(value);
        // The paths in the table have no leading slash, so the API root has to end with one.
        QByteArray target = server.apiRoot().toLatin1() + call.path.toLatin1();
        if (!query.isEmpty())
            target += '?' + query;
        QNetworkRequest request(QUrl::fromEncoded(target, QUrl::StrictMode));
        const QByteArray authorization = call.authorization.value_or(bearer);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        if (!call.contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, call.contentType);
        // A custom request carries the verb as text, which lets one call serve GET, POST, PATCH
        // and DELETE alike.
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, call.verb, call.body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends the wait if no answer comes. The loop is the timer's context object, so a timer
        // still pending is dropped when the loop is destroyed at the end of the round.
        QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        // Tells a missing answer from a wrong one: without it, a timeout would be reported as
        // status 0.
        ASSERT_TRUE(reply->isFinished());
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), call.status)
            << reply->readAll().toStdString();
    }
    // The original file, renamed by the accepted update, and the one with 30 properties. A refused
    // create that still left a file behind would raise the count.
    EXPECT_EQ(server.childrenOf(folder).size(), 2u) << "the one accepted create made one file";
}

} // namespace
} // namespace velkaris::test
