// E-mail import. Targets, each printed as its ratio to the limit (below 1
// meets it):
//   - an inbox fetch of 25 unseen mails of about 200 KB of HTML each from the
//     loopback IMAP server over TLS within 3 s, with no interface stall over
//     50 ms while it runs (MIME and body parsing run on a worker; the longest
//     gap between two turns of the event loop is reported);
//   - the inbox with 200 queued e-mails drawing its first frame within 100 ms;
//   - scrolling that inbox at 60 frames a second (16.7 ms a frame);
//   - with 25 queued mails of about 200 KB each: no interface stall over
//     50 ms while the queue is read, changed by a check and written, and a
//     write of an unrelated setting within 20 ms.

#include "bench_support.h"
#include "support/generated_collection.h"
#include "support/https_test_server.h"
#include "support/imap_test_server.h"

#include "core/settings/preference_store.h"
#include "features/email/data/email_imap_service.h"
#include "features/email/data/email_import_providers.h"
#include "features/email/data/email_preferences.h"
#include "features/email/data/pending_email_store.h"
#include "features/email/presentation/email_inbox_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace velkaris;
using namespace velkaris::bench;
using Steady = std::chrono::steady_clock;

namespace {

QByteArray htmlMail(int i) {
    QByteArray html = "<html><head><style>p { margin: 0 }</style></head><body>";
    int n = 0;
    while (html.size() < 200 * 1024) {
        html += "<p>Paragraph " + QByteArray::number(n++) +
                " of the quarterly report: revenue, costs &amp; outlook for the next quarter, "
                "with <b>figures</b> and <a href=\"https://example.org/r\">links</a>.</p><br>\r\n";
    }
    html += "</body></html>";
    return "Message-ID: <bench" + QByteArray::number(i) +
           "@example.org>\r\nFrom: Anna <anna@example.org>\r\nTo: reader@example.org\r\nSubject: Report " +
           QByteArray::number(i) +
           "\r\nDate: Fri, 01 Mar 2024 10:00:00 +0100\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html +
           "\r\n";
}

// The longest gap between two turns of the event loop while `work` runs.
template <class Work> double worstStallDuring(Work work) {
    Steady::time_point last = Steady::now();
    double stall = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const auto now = Steady::now();
        stall = std::max(stall, millisBetween(last, now));
        last = now;
    });
    tick.start();
    work();
    const auto now = Steady::now();
    stall = std::max(stall, millisBetween(last, now));
    tick.stop();
    return stall;
}

void BM_InboxFetch25LargeHtmlMails(benchmark::State& state) {
    const test::TestCertificate cert = test::TestCertificate::generate();
    test::ImapTestServer server(&cert);
    for (int i = 0; i < 25; ++i)
        server.inbox.append({htmlMail(i), false});
    server.start();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({cert.certificate});
    EmailImapService service(tls);
    EmailFetchRequest request;
    request.host = QStringLiteral("127.0.0.1");
    request.port = server.serverPort();
    request.username = QString::fromUtf8(server.user);
    request.password = QString::fromUtf8(server.password);
    request.whitelist = {QStringLiteral("anna@example.org")};
    double worstStall = 0;
    double worst = 0;
    for (auto _ : state) {
        double ms = 0;
        EmailFetchResult result;
        const double stall = worstStallDuring([&] {
            const auto start = Steady::now();
            result = await(service.fetchUnseen(request));
            ms = millisBetween(start, Steady::now());
        });
        if (result.error || result.messages.size() != 25u) state.SkipWithError("the fetch did not give 25 mails");
        worstStall = std::max(worstStall, stall);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_3s"] = worst / 3000.0;
    state.counters["worst_stall_ms"] = worstStall;
    state.counters["worst_stall_to_50ms"] = worstStall / 50.0;
}
BENCHMARK(BM_InboxFetch25LargeHtmlMails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<PendingEmailImport> queueOf(int count, int bodyBytes) {
    std::vector<PendingEmailImport> queue;
    for (int i = 0; i < count; ++i) {
        PendingEmailImport p;
        p.messageId = QStringLiteral("<q%1@example.org>").arg(i);
        p.fromAddress = QStringLiteral("anna@example.org");
        p.subject = QStringLiteral("Queued report number %1").arg(i);
        const QString sentence = QStringLiteral("The numbers for week %1 are in. Revenue went up, costs went down, "
                                                "and the team would like to discuss the outlook on Tuesday. ")
                                     .arg(i);
        p.content = sentence.repeated(std::max<qsizetype>(1, bodyBytes / sentence.size()));
        p.source = QStringLiteral("email: anna@example.org");
        p.receivedAt = Instant::fromSeconds(1700000000 + i * 60);
        p.rawBody = p.content;
        queue.push_back(p);
    }
    return queue;
}

// A container whose queue is read and holds `count` short mails.
struct QueuedContainer {
    QTemporaryDir dir;
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();
    std::shared_ptr<PendingEmailStore> queue;
    explicit QueuedContainer(int count) {
        queue = std::make_shared<PendingEmailStore>(dir.path() + QStringLiteral("/email"), prefs);
        await(queue->load());
        queue->replace(queueOf(count, 300));
        queue->flush();
    }
    void bind(ProviderContainer& container) const {
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        container.overrideWithValue(pendingEmailStoreProvider, queue);
    }
};

// The time one unrelated setting takes to write (to disk).
double settingWriteMs(PreferenceStore& prefs) {
    const auto start = Steady::now();
    prefs.setBool(QStringLiteral("app_some_switch"), !prefs.boolOr(QStringLiteral("app_some_switch"), false));
    prefs.flush();
    return millisBetween(start, Steady::now());
}

void BM_Queue25LargeMailsStallAndSettingWrite(benchmark::State& state) {
    const std::vector<PendingEmailImport> mails = queueOf(26, 200 * 1024);
    CanonicalJsonWriter legacyQueue;
    legacyQueue.beginArray();
    for (size_t i = 0; i < 25; ++i)
        mails[i].writeJson(legacyQueue);
    legacyQueue.endArray();
    double worstStall = 0;
    double worstWrite = 0;
    double worstWriteBefore = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        // An installation whose queue still sits in the preference file.
        {
            auto old = PreferenceStore::open(dir.path() + QStringLiteral("/preferences.json"));
            old->setString(PendingEmailStore::kLegacyPreferenceKey, QString::fromUtf8(legacyQueue.bytes()));
            old->flush();
        }
        auto prefs = PreferenceStore::open(dir.path() + QStringLiteral("/preferences.json"));
        // For comparison: a setting's write while the queue is in that file.
        const double before = settingWriteMs(*prefs);
        PendingEmailStore queue(dir.path() + QStringLiteral("/email"), prefs);
        const double cpuStart = threadCpuMs();
        double cpuInWork = 0;
        const double stall = worstStallDuring([&] {
            // Read (and moved out of the preferences), then changed the way a
            // check, an acceptance and a dismissal change it.
            await(queue.load());
            std::vector<PendingEmailImport> records = queue.records();
            records.push_back(mails.back());
            queue.replace(records);
            records.erase(records.begin());
            queue.replace(records);
            records.erase(records.begin());
            queue.replace(records);
            cpuInWork = threadCpuMs() - cpuStart;
            // The writes finish on their worker while the loop turns.
            const auto until = Steady::now() + std::chrono::milliseconds(1500);
            while (Steady::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        });
        queue.flush();
        if (queue.records().size() != 24u) state.SkipWithError("the queue did not hold 24 mails");
        const double write = settingWriteMs(*prefs);
        worstStall = std::max(worstStall, stall);
        worstWrite = std::max(worstWrite, write);
        worstWriteBefore = std::max(worstWriteBefore, before);
        worstCpu = std::max(worstCpu, cpuInWork);
        state.SetIterationTime((stall + write) / 1000.0);
    }
    state.counters["worst_stall_ms"] = worstStall;
    state.counters["worst_stall_to_50ms"] = worstStall / 50.0;
    state.counters["setting_write_ms"] = worstWrite;
    state.counters["setting_write_to_20ms"] = worstWrite / 20.0;
    state.counters["setting_write_queue_in_prefs_ms"] = worstWriteBefore;
    // The interface thread's own time for reading and changing the queue
    // (apart from the time a loaded machine takes from it).
    state.counters["interface_cpu_ms"] = worstCpu;
}
BENCHMARK(BM_Queue25LargeMailsStallAndSettingWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Inbox200CardsFirstFrame(benchmark::State& state) {
    const QueuedContainer queued(200);
    double worst = 0;
    for (auto _ : state) {
        ProviderContainer container;
        queued.bind(container);
        const auto start = Steady::now();
        EmailInboxScreen screen(container);
        screen.resize(900, 800);
        const QPixmap frame = screen.grab();
        const double ms = millisBetween(start, Steady::now());
        benchmark::DoNotOptimize(frame);
        while (screen.tiles().size() < 200)
            QCoreApplication::processEvents();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_to_100ms"] = worst / 100.0;
}
BENCHMARK(BM_Inbox200CardsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Inbox200CardsScrollFrame(benchmark::State& state) {
    const QueuedContainer queued(200);
    ProviderContainer container;
    queued.bind(container);
    EmailInboxScreen screen(container);
    screen.resize(900, 800);
    screen.show();
    while (screen.tiles().size() < 200)
        QCoreApplication::processEvents();
    QScrollArea* scroll = screen.findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    double worst = 0;
    for (auto _ : state) {
        const auto start = Steady::now();
        // One frame of a fling: move 40 px and paint the viewport.
        bar->setValue(bar->value() + 40 > bar->maximum() ? 0 : bar->value() + 40);
        const QPixmap frame = scroll->viewport()->grab();
        const double ms = millisBetween(start, Steady::now());
        benchmark::DoNotOptimize(frame);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["worst_to_16.7ms"] = worst / (1000.0 / 60.0);
}
BENCHMARK(BM_Inbox200CardsScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
