/*
 * Exercises the in-memory log buffers, the console output written beside them, their change
 * signal, and the combined and exported views. The tests log through VelkarisLog, or append to a
 * buffer directly, and then read the stored entries back. Both buffers are process-wide objects,
 * so the fixture empties them before each test. The time source is shared in the same way, and the
 * test that replaces it has to put it back.
 */
#include "core/debug/log_frame_filter.h"
#include "core/debug/velkaris_log.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

using namespace velkaris;
using velkaris::test::CapturedConsole;

namespace {

class LogTest : public ::testing::Test {
protected:
    // Clearing removes the lines and the capped state but does not restart the sequence numbers,
    // so a test may compare sequences with each other but not with fixed values.
    void SetUp() override {
        AppLogBuffer::instance().clear();
        AppLogBuffer::lumivex().clear();
    }
    static QStringList lines() {
        QStringList out;
        for (const auto& e : AppLogBuffer::instance().entries()) out << e.line;
        return out;
    }
    // Joining puts line breaks between the frames only, so there is no empty last line. Every
    // frame carries a password so that a test can tell whether stack text was redacted.
    static QString stackOf(int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i) l << QStringLiteral("#%1 frame password=x").arg(i);
        return l.join('\n');
    }
};

TEST_F(LogTest, WarningWithErrorAddsRedactedContinuationAndStaysOffTheConsole) {
    CapturedConsole console;
    VelkarisLog::w("Sync", "upload failed password=abc", QStringLiteral("token Bearer xyz"));
    // The error text becomes a second buffer entry under the same tag, and secrets are replaced in
    // both entries.
    EXPECT_EQ(lines(), (QStringList{"[Sync] WRN upload failed [REDACTED]", "[Sync]     token [REDACTED]"}));
    EXPECT_TRUE(CapturedConsole::lines().isEmpty());
}

TEST_F(LogTest, ErrorKeepsEightStackLinesButPrintsTheWholeStack) {
    CapturedConsole console;
    VelkarisLog::e("Db", "open failed", QString(), stackOf(20));
    const QStringList l = lines();
    // One headline plus 8 of the 20 stack lines; frames 9 to 20 are left out of the buffer.
    ASSERT_EQ(l.size(), 9);
    EXPECT_EQ(l[0], "[Db] ERR open failed");
    // Stack lines are not redacted.
    EXPECT_EQ(l[1], "[Db]     #1 frame password=x");
    EXPECT_EQ(l[8], "[Db]     #8 frame password=x");
    EXPECT_EQ(CapturedConsole::lines(), (QStringList{"[Db] ERR open failed", stackOf(20)}));
}

TEST_F(LogTest, ErrorWithErrorObjectWritesConsoleInOrder) {
    CapturedConsole console;
    VelkarisLog::e("Db", "x", std::make_exception_ptr(std::runtime_error("boom password=1")), "s1\ns2");
    EXPECT_EQ(lines(), (QStringList{"[Db] ERR x", "[Db]     boom [REDACTED]", "[Db]     s1", "[Db]     s2"}));
    EXPECT_EQ(CapturedConsole::lines(), (QStringList{"[Db] ERR x", "[Db] boom [REDACTED]", "s1\ns2"}));
}

TEST_F(LogTest, PlainErrorIsOneLineEverywhere) {
    CapturedConsole console;
    VelkarisLog::e("App", "bad");
    EXPECT_EQ(lines(), QStringList{"[App] ERR bad"});
    EXPECT_EQ(CapturedConsole::lines(), QStringList{"[App] ERR bad"});
    VelkarisLog::d("App", "multi\nline");
    EXPECT_EQ(lines().last(), "[App] DBG multi\nline");
}

TEST_F(LogTest, BufferKeepsNewestLinesAndContinuesSequence) {
    AppLogBuffer& buf = AppLogBuffer::instance();
    // One line more than the 4000 the buffer holds, so line "0" is pushed out and "1" becomes the
    // front.
    for (int i = 0; i < 4001; ++i) VelkarisLog::i("T", QString::number(i));
    auto entries = buf.entries();
    ASSERT_EQ(entries.size(), 4000u);
    EXPECT_EQ(entries.front().line, "[T] INF 1");
    EXPECT_TRUE(buf.capped());
    const auto lastSeq = entries.back().sequence;
    buf.clear();
    EXPECT_EQ(buf.size(), 0);
    EXPECT_FALSE(buf.capped());
    VelkarisLog::i("T", "after");
    EXPECT_EQ(buf.entries().front().sequence, lastSeq + 1);

    AppLogBuffer& lv = AppLogBuffer::lumivex();
    // This buffer has its own limit of 2000, so 5 of the 2005 lines are lost. The application
    // buffer holds just "after" by now, so the combined filter reports capped because of this
    // buffer alone.
    for (int i = 0; i < 2005; ++i) lv.append(QString::number(i), LogLevel::info, "L");
    EXPECT_EQ(lv.size(), 2000);
    EXPECT_TRUE(devLogsCapped(DevLogFilter::all));
    EXPECT_TRUE(devLogsCapped(DevLogFilter::lumivex));
    EXPECT_FALSE(devLogsCapped(DevLogFilter::app));
}

TEST_F(LogTest, NotificationsAreImmediateOutsideFramesAndCoalescedInside) {
    AppLogBuffer& buf = AppLogBuffer::instance();
    QSignalSpy spy(&buf, &AppLogBuffer::changed);
    VelkarisLog::i("T", "a");
    EXPECT_EQ(spy.count(), 1);
    {
        AppLogBuffer::FrameScope frame;
        for (int i = 0; i < 50; ++i) VelkarisLog::i("T", "b");
        EXPECT_EQ(spy.count(), 1);
    }
    // The event loop gets a turn before the count, so a queued notification can arrive: one signal
    // for "a" and one for the 50 lines of the frame.
    velkaris::test::pumpEvents(10);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(LogTest, CombinedLogsSortByTimeThenSequenceAndFilterWarnings) {
    // Lines of one clock tick in both buffers: the sequence decides, whichever
    // buffer they sit in (the application's lines come first before sorting).
    Instant now = Instant::fromMicros(1700000000000000);
    AppLogBuffer::setTimeSource([&now] { return now; });
    VelkarisLog::d("A", "debug");
    AppLogBuffer::lumivex().append("[L] WRN lumi", LogLevel::warn, "L");
    VelkarisLog::e("A", "error");
    now = now.plusMillis(1);
    AppLogBuffer::lumivex().append("[L] INF later", LogLevel::info, "L");
    now = now.plusMillis(-2); // the clock was set back: time still comes first
    VelkarisLog::i("A", "earlier");
    // The lambda refers to the local clock variable, so it must be removed before the test
    // returns.
    AppLogBuffer::setTimeSource({});

    QStringList all;
    for (const auto& e : combineDevLogs(DevLogFilter::all)) all << e.line;
    // With T as the start, the times are T-1 ms for "earlier", T for the next three lines and T+1
    // ms for "later".
    EXPECT_EQ(all, (QStringList{"[A] INF earlier", "[A] DBG debug", "[L] WRN lumi", "[A] ERR error", "[L] INF later"}));
    QStringList warnings;
    for (const auto& e : combineDevLogs(DevLogFilter::warnings)) warnings << e.line;
    EXPECT_EQ(warnings, (QStringList{"[L] WRN lumi", "[A] ERR error"}));
    EXPECT_EQ(combineDevLogs(DevLogFilter::lumivex).size(), 2u);
    EXPECT_EQ(combineDevLogs(DevLogFilter::app).size(), 3u);
}

TEST_F(LogTest, LinesLoggedWhileTheWindowPaintsNotifyOnceAfterTheFrame) {
    LogFrameFilter::install(QCoreApplication::instance());
    struct Noisy : QWidget {
        int painted = 0;
        void paintEvent(QPaintEvent*) override {
            ++painted;
            for (int i = 0; i < 50; ++i) VelkarisLog::d("Paint", QStringLiteral("line %1").arg(i));
        }
    } widget;
    widget.resize(100, 100);
    widget.show();
    // Showing the widget paints and logs as well. Those notifications are let through before the
    // counter is connected.
    velkaris::test::pumpEvents(50);

    AppLogBuffer& buf = AppLogBuffer::instance();
    int notified = 0;
    int paintedWhenNotified = -1;
    // The buffer outlives this test, so the widget serves as context object and Qt drops the
    // connection when it is destroyed.
    QObject::connect(&buf, &AppLogBuffer::changed, &widget, [&] {
        ++notified;
        paintedWhenNotified = widget.painted;
    });
    const int before = widget.painted;
    widget.update();
    velkaris::test::pumpEvents(50);
    ASSERT_EQ(widget.painted, before + 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(paintedWhenNotified, before + 1) << "listeners ran after the frame, not inside it";
    // Outside a frame a line still notifies at once.
    VelkarisLog::i("T", "now");
    EXPECT_EQ(notified, 2);
}

TEST_F(LogTest, ExportUsesMillisecondsOrMicroseconds) {
    AppLogEntry whole{Instant::fromMicros(1700000000123000), 0, "[A] INF x", LogLevel::info, "A"};
    AppLogEntry fine{Instant::fromMicros(1700000000123456), 1, "[A] INF y", LogLevel::info, "A"};
    const QString text = AppLogBuffer::exportEntries({whole, fine});
    const QStringList rows = text.split('\n');
    // Two entries give three parts because a line break also follows the last entry.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].endsWith(".123  [A] INF x")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith(".123456  [A] INF y")) << rows[1].toStdString();
    EXPECT_EQ(rows[0].indexOf('T'), 10);
    EXPECT_EQ(AppLogBuffer::exportEntries({}), QString());
}

} // namespace
