/*
 * Checks how a log line is split into tag, level and message, and how the log screen shows,
 * filters, copies and clears what two buffers hold. Both buffers belong to the whole process, so
 * the fixture empties them before and after each test and replaces their clock with one that moves
 * in fixed steps. The screen tests append lines through the buffers and open the screen before or
 * after that. They then work its buttons and tabs like a user and read the result from its
 * widgets, the buffers or the clipboard. Lines added while the screen is open reach the list
 * through the event loop, so pumpEvents runs before the list is checked.
 */
#include "core/debug/app_log_buffer.h"
#include "core/di/provider_container.h"
#include "features/settings/domain/parsed_log_message.h"
#include "features/settings/presentation/dev_log_list.h"
#include "features/settings/presentation/dev_log_screen.h"
#include "features/settings/presentation/dev_logs_tab.h"
#include "features/settings/presentation/lumivex_diagnostics_tab.h"

#include "support/test_support.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Sets just the line, level and tag; the parser falls back on the last two when the line itself
// does not yield them.
AppLogEntry logEntry(const QString& line, LogLevel level = LogLevel::info, const QString& tag = QStringLiteral("App")) {
    AppLogEntry e;
    e.line = line;
    e.level = level;
    e.tag = tag;
    return e;
}

struct ParseCase {
    const char* name;
    AppLogEntry entry;
    ParsedLogMessage expected;
};

TEST(DevLogParseTest, LinesSplitIntoTagLevelAndMessage) {
    // A line splits only if a known level code follows the tag after one blank. "[App] XYZ text"
    // has no known code, so the whole line stays the message and the level INF comes from the
    // entry. With more than one blank after the tag it is a continuation line: "[App]  inf text"
    // gives an empty level and the message "inf text".
    const std::vector<ParseCase> cases = {
        {"normal line", logEntry(QStringLiteral("[Sync] WRN pulled 3 files")),
         {QStringLiteral("Sync"), QStringLiteral("WRN"), QStringLiteral("pulled 3 files")}},
        {"continuation line", logEntry(QStringLiteral("[Sync]     at step 2"), LogLevel::error),
         {QStringLiteral("Sync"), QString(), QStringLiteral("at step 2")}},
        {"no bracketed tag", logEntry(QStringLiteral("plain text"), LogLevel::warn, QStringLiteral("Raw")),
         {QStringLiteral("Raw"), QStringLiteral("WRN"), QStringLiteral("plain text")}},
        {"no tag at all", logEntry(QStringLiteral("plain"), LogLevel::debug, QString()),
         {QString(), QStringLiteral("DBG"), QStringLiteral("plain")}},
        {"multi-line message stays whole", logEntry(QStringLiteral("[App] ERR first\nsecond\n")),
         {QStringLiteral("App"), QStringLiteral("ERR"), QStringLiteral("first\nsecond\n")}},
        {"unknown level code with one blank", logEntry(QStringLiteral("[App] XYZ text"), LogLevel::info),
         {QStringLiteral("App"), QStringLiteral("INF"), QStringLiteral("[App] XYZ text")}},
        {"level codes are case-sensitive", logEntry(QStringLiteral("[App]  inf text")),
         {QStringLiteral("App"), QString(), QStringLiteral("inf text")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseLogMessage(c.entry), c.expected) << c.name;
    }
}

class DevLogScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLogBuffer::instance().clear();
        AppLogBuffer::lumivex().clear();
        // Every reading is 10 ms later than the one before, so lines appended one after another
        // never share a time and merging the two buffers has one right order.
        AppLogBuffer::setTimeSource([this] { return Instant::fromMillis(m_clockMs += 10); });
    }
    void TearDown() override {
        // The screen goes first, so that no view is left watching the buffers while they are
        // cleared.
        screen.reset();
        // The installed function holds a pointer to this fixture and would dangle once the test
        // object is gone.
        AppLogBuffer::setTimeSource({});
        AppLogBuffer::instance().clear();
        AppLogBuffer::lumivex().clear();
    }
    // Shows the screen because isVisible() is false for any child of a hidden window. The fixed
    // size matters to the scrolling and wrapping tests, whose row heights depend on the width.
    DevLogScreen& open() {
        screen = std::make_unique<DevLogScreen>(container);
        screen->resize(900, 700);
        screen->show();
        pumpEvents(20);
        return *screen;
    }
    static void appLine(const QString& message, LogLevel level = LogLevel::info) {
        // The two-argument arg() fills both places in one pass, so a "%1" inside the message
        // itself is left alone.
        AppLogBuffer::instance().append(QStringLiteral("[App] %1 %2").arg(QLatin1String(logLevelMarker(level)), message),
                                        level, QStringLiteral("App"));
    }
    static void lumivexLine(const QString& message) {
        AppLogBuffer::lumivex().append(QStringLiteral("[Lumivex] INF ") + message, LogLevel::info,
                                       QStringLiteral("Lumivex"));
    }
    // Goes through the button of the filter rather than setting it directly, then lets the list
    // catch up.
    void choose(DevLogFilter filter) {
        screen->logsTab()->segment(filter)->click();
        pumpEvents(10);
    }

    std::int64_t m_clockMs = 1'700'000'000'000;
    ProviderContainer container;
    // Declared after the container, so it is destroyed before the container it was built with.
    std::unique_ptr<DevLogScreen> screen;
};

TEST_F(DevLogScreenTest, EmptyBuffersAndFiltersWithoutMatches) {
    DevLogScreen& s = open();
    EXPECT_EQ(s.logsTab()->emptyLabel()->text(), QStringLiteral("No log lines yet."));
    EXPECT_TRUE(s.logsTab()->emptyLabel()->isVisible());
    EXPECT_FALSE(s.copyButton()->isEnabled());
    EXPECT_FALSE(s.clearButton()->isEnabled());

    appLine(QStringLiteral("started"));
    pumpEvents(10);
    EXPECT_TRUE(s.copyButton()->isEnabled());
    choose(DevLogFilter::warnings);
    EXPECT_EQ(s.logsTab()->emptyLabel()->text(), QStringLiteral("No lines match this filter."));
    EXPECT_EQ(s.logsTab()->countLabel()->text(), QStringLiteral("0 lines"));
    // Copying depends on the lines the filter lets through, not on the buffers: the line "started"
    // is still there, but it is not a warning.
    EXPECT_FALSE(s.copyButton()->isEnabled());
    // The verification-client filter has no line of its own yet.
    choose(DevLogFilter::lumivex);
    // The text is about the buffer behind this filter. That buffer is empty, so it says there are
    // no lines yet, although the app buffer holds one.
    EXPECT_EQ(s.logsTab()->emptyLabel()->text(), QStringLiteral("No log lines yet."));
}

TEST_F(DevLogScreenTest, FiltersMergeBothBuffersInTimeOrderAndCopyTheirExportForm) {
    appLine(QStringLiteral("one"));
    lumivexLine(QStringLiteral("two"));
    appLine(QStringLiteral("three"), LogLevel::error);
    DevLogScreen& s = open();
    DevLogList* list = s.logsTab()->list();
    ASSERT_EQ(list->entries().size(), 3u);
    // The line from the second buffer stands between the two from the first, so the merge goes by
    // time and does not append one buffer to the other.
    EXPECT_EQ(list->parsed(1).message, QStringLiteral("two"));
    EXPECT_EQ(s.logsTab()->countLabel()->text(), QStringLiteral("3 lines"));

    choose(DevLogFilter::warnings);
    ASSERT_EQ(list->entries().size(), 1u);
    // The filter for warnings lets errors through as well.
    EXPECT_EQ(list->parsed(0).level, QStringLiteral("ERR"));
    s.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), AppLogBuffer::exportEntries(combineDevLogs(DevLogFilter::warnings)));
    // Checks the export format against a literal text, since the line above compares the clipboard
    // only with the code that produces it.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("  [App] ERR three\n")));
    EXPECT_TRUE(s.copiedNotice()->isVisible());
    EXPECT_EQ(s.copiedNotice()->text(), QStringLiteral("Copied to clipboard"));

    // On the "Lumivex" tab copying takes the verification-client buffer whole.
    s.tabs()->setCurrentIndex(DevLogScreen::kLumivexTab);
    // The filter for warnings is still chosen on the other tab; it must have no effect on what is
    // copied here.
    s.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), AppLogBuffer::lumivex().exportText());
}

TEST_F(DevLogScreenTest, ClearingOnTheLogsTabEmptiesBothBuffersWhateverTheFilter) {
    appLine(QStringLiteral("a"));
    lumivexLine(QStringLiteral("b"));
    DevLogScreen& s = open();
    // With this filter the line "b" is not shown, yet clearing has to remove it too.
    choose(DevLogFilter::app);
    s.clearButton()->click();
    EXPECT_EQ(AppLogBuffer::instance().size(), 0);
    EXPECT_EQ(AppLogBuffer::lumivex().size(), 0);

    appLine(QStringLiteral("a"));
    lumivexLine(QStringLiteral("b"));
    s.tabs()->setCurrentIndex(DevLogScreen::kLumivexTab);
    s.clearButton()->click();
    // Clearing on this tab leaves the app buffer alone, the opposite of clearing on the logs tab
    // above.
    EXPECT_EQ(AppLogBuffer::instance().size(), 1);
    EXPECT_EQ(AppLogBuffer::lumivex().size(), 0);
    // The button follows the tab in front: it is disabled although the app buffer still has a
    // line.
    EXPECT_FALSE(s.clearButton()->isEnabled());
    EXPECT_EQ(s.lumivexTab()->emptyLabel()->text(), QStringLiteral("No Lumivex traffic yet."));
}

TEST_F(DevLogScreenTest, CountsTellWhichBuffersDroppedLines) {
    // The <= appends one line more than the buffer holds: 4001 lines with room for 4000, so
    // exactly one is dropped.
    for (int i = 0; i <= AppLogBuffer::instance().maxEntries(); ++i) appLine(QStringLiteral("line %1").arg(i));
    lumivexLine(QStringLiteral("x"));
    DevLogScreen& s = open();
    // The note appears when a buffer behind the filter has dropped lines. For all lines the count
    // is 4000 + 1 = 4001, with the note because of the app buffer. The filter for warnings shows
    // it even at 0 lines, while the Lumivex buffer has dropped nothing and gets none.
    const std::vector<std::pair<DevLogFilter, QString>> expected = {
        {DevLogFilter::app, QStringLiteral("4000 lines (older lines dropped)")},
        {DevLogFilter::lumivex, QStringLiteral("1 lines")},
        {DevLogFilter::all, QStringLiteral("4001 lines (older lines dropped)")},
        {DevLogFilter::warnings, QStringLiteral("0 lines (older lines dropped)")},
    };
    for (const auto& [filter, text] : expected) {
        choose(filter);
        EXPECT_EQ(s.logsTab()->countLabel()->text(), text) << int(filter);
    }
}

TEST_F(DevLogScreenTest, TheViewFollowsNewLinesOnlyWhileItIsAtTheEnd) {
    for (int i = 0; i < 200; ++i) appLine(QStringLiteral("line %1").arg(i));
    DevLogScreen& s = open();
    DevLogList* list = s.logsTab()->list();
    QScrollBar* bar = list->verticalScrollBar();
    // Makes sure there is enough room to scroll, so that the positions up to 200 px above the end
    // used below exist.
    ASSERT_GT(bar->maximum(), 400);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the list starts at its end";

    // At the end, each new line keeps the view there.
    appLine(QStringLiteral("new"));
    pumpEvents(10);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Within 80 px of the end still counts as the end; 80 px does not.
    bar->setValue(bar->maximum() - 79);
    EXPECT_TRUE(list->sticksToEnd());
    bar->setValue(bar->maximum() - 80);
    EXPECT_FALSE(list->sticksToEnd());

    // Reading further up, new lines do not move the view.
    bar->setValue(bar->maximum() - 200);
    const int reading = bar->value();
    for (int i = 0; i < 5; ++i) appLine(QStringLiteral("more %1").arg(i));
    pumpEvents(10);
    EXPECT_EQ(bar->value(), reading);
    // The view stayed where it was while the content grew below it, so the distance to the end is
    // now more than the 200 px set above.
    EXPECT_GT(bar->maximum() - bar->value(), 200);

    // A new filter returns to the end.
    choose(DevLogFilter::app);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list->sticksToEnd());
}

TEST_F(DevLogScreenTest, AFullBufferStillFollowsNewLinesAtTheEnd) {
    // Fills the buffer exactly, without dropping a line yet, so the next line is the first to push
    // one out.
    for (int i = 0; i < AppLogBuffer::instance().maxEntries(); ++i) appLine(QStringLiteral("line %1").arg(i));
    DevLogScreen& s = open();
    choose(DevLogFilter::app);
    QScrollBar* bar = s.logsTab()->list()->verticalScrollBar();
    ASSERT_EQ(bar->value(), bar->maximum());
    // Each line now drops one: the count stays, the last line changes.
    appLine(QStringLiteral("a message long enough to wrap onto a second row in a window of this width, which "
                           "makes the content taller than before by one line of text"));
    pumpEvents(10);
    EXPECT_EQ(s.logsTab()->list()->entries().size(), 4000u);
    // The wrapped line is taller than the one it pushed out, so the end has moved down and a view
    // left at its old value would fall short of it.
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(DevLogScreenTest, MultiLineMessagesTakeOneTallerRowAndCanBeSelected) {
    appLine(QStringLiteral("short"));
    appLine(QStringLiteral("first\nsecond\nthird"), LogLevel::error);
    DevLogScreen& s = open();
    DevLogList* list = s.logsTab()->list();
    // The distance between two row tops is the height of the upper row. The second row is the
    // last, so its height is measured to the end of the content instead.
    const int single = list->rowTop(1) - list->rowTop(0);
    const int triple = list->contentHeight() - list->rowTop(1);
    EXPECT_GT(triple, 2 * single);

    // A click on the message opens it as selectable text of its level's colour.
    const QPoint inMessage(DevLogList::messageLeft() + 5, list->rowTop(1) - list->verticalScrollBar()->value() + 4);
    // Sent to the viewport, because that is the widget of a scroll area that receives mouse
    // events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inMessage);
    // An ASSERT, since the next lines dereference the pointer.
    ASSERT_NE(list->selectableMessage(), nullptr);
    EXPECT_EQ(list->selectableMessage()->toPlainText(), QStringLiteral("first\nsecond\nthird"));
    EXPECT_EQ(list->selectableMessage()->palette().color(QPalette::Text), list->levelColor(LogLevel::error));
}

} // namespace
} // namespace velkaris::test
