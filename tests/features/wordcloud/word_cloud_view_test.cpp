/*
 * Shows a real word cloud page over a provider container whose rows, preferences, share sheet,
 * folders and key store are replaced, then pushes new states or mouse events and reads the result
 * back from the view, its canvas and the recording share sheet. The overrides go in before a view
 * is built, and the rows notifier stays in the tests' hands so that they can change the entries
 * under a live page. State changes are checked straight after they are set, while timers, repaints
 * and the entrance need the event loop to run first. The tests outside the fixture call the image
 * name, the share folder and the painter directly, without a page.
 */
#include "core/di/async_notifier.h"
#include "core/files/app_directories.h"
#include "core/files/share_out_folder.h"
#include "core/settings/preference_store.h"
#include "core/theme/app_theme.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "features/wordcloud/domain/word_cloud_builder.h"
#include "features/wordcloud/domain/word_cloud_image_name.h"
#include "features/wordcloud/presentation/word_cloud_canvas.h"
#include "features/wordcloud/presentation/word_cloud_painter.h"
#include "features/wordcloud/presentation/word_cloud_view.h"
#include "platform/in_memory_key_store.h"
#include "platform/key_store.h"
#include "platform/share_sheet.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/pull_to_refresh.h"
#include "support/test_support.h"

#include <QPainter>

#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velkaris {
namespace {
using test::syncWait;

// Builds a row with just the fields these tests depend on. The title stays unset unless given, and
// a test gives one only to check that it does not leak.
EntryWithTags cloudRow(std::int64_t id, QStringList tags, QString content, std::optional<QString> title = {}) {
    EntryWithTags e;
    e.entry.id = id;
    e.entry.content = std::move(content);
    e.entry.title = std::move(title);
    e.tags = std::move(tags);
    return e;
}

// Polls by running the event loop, so timers, paints and coroutines move on while it waits. The
// condition is tested before the clock, so one that turns true in the last pass still counts. On a
// timeout it returns false and leaves the caller to report it.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Records what is shared; fails on request.
class RecordingCloudShareSheet : public ShareSheet {
public:
    // The co_return makes this a coroutine, so the exception is kept in the task and reaches
    // whoever awaits it instead of leaving the call itself. Throwing comes before the append: a
    // failed share leaves no record, and the size of the list counts successes.
    QCoro::Task<> shareFile(QString path, QString suggestedName, QString mimeType, QString subject) override {
        if (fail)
            throw std::runtime_error("no share target");
        shared.append({path, suggestedName, mimeType, subject});
        co_return;
    }
    bool fail = false;
    // One list per share, in the order of the parameters: 0 path, 1 suggested name, 2 MIME type, 3
    // subject.
    QList<QStringList> shared;
};

class WordCloudViewTest : public ::testing::Test {
protected:
    // Word sizes and positions depend on text measurement, so the fonts are set up once before the
    // first view lays anything out. Tests outside this fixture that draw text have to do it
    // themselves.
    static void SetUpTestSuite() { BundledFonts::configure(); }

    WordCloudViewTest() {
        m_rows = std::make_shared<AsyncNotifier<EntryList>>(AsyncValue<EntryList>::data(sample()));
        // The provider captures its own shared pointer rather than the fixture, so the notifier
        // stays alive for the container even though m_rows is destroyed first.
        auto rows = m_rows;
        m_container.overrideWith(homeFilteredEntriesProvider, [rows](Ref&) { return rows; });
        m_container.overrideWithValue(sharedPreferencesProvider, m_prefs);
        m_container.overrideWithValue(shareSheetProvider, std::static_pointer_cast<ShareSheet>(m_sheet));
        // A pull to refresh opens the database: each test its own, in its own
        // folder, keyed from memory.
        m_container.overrideWithValue(appDirectoriesProvider,
                                      std::make_shared<AppDirectories>(AppDirectories::under(m_dir.path())));
        m_container.overrideWithValue<KeyStore>(keyStoreProvider, std::make_shared<InMemoryKeyStore>());
    }
    // A sheet is a top-level window and can be left over when a test stops early at a failed
    // assertion. It would then be found by openSheet() in the next test. This body runs before the
    // members are destroyed, so the container still exists while the widgets go away.
    ~WordCloudViewTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<EntryListSheet*>(w))
                delete w;
        AppSnackBar::hideCurrent();
    }

    // The rows overlap on purpose. GARDEN is on entries 1, 2 and 4 and so leads the cloud, and
    // "tomatoes" is in the texts of the same three, of which the last is private. Changing a row
    // here shifts the weights and row counts expected below.
    static EntryList sample() {
        return {cloudRow(1, {"GARDEN", "IDEAS"}, "Tomatoes and basil along the fence"),
                cloudRow(2, {"GARDEN"}, "Compost needs turning; tomatoes ripen"),
                cloudRow(3, {"BOOKS", "IDEAS"}, "Reading list for winter"),
                cloudRow(4, {"PRIVATE", "GARDEN"}, "Secret tomatoes recipe", QStringLiteral("Grandma's sauce"))};
    }

    // Replaces the whole list through the notifier the container serves, so a view already on
    // screen reacts as it would to a change in the data.
    void setRows(EntryList rows) { m_rows->setState(AsyncValue<EntryList>::data(std::move(rows))); }

    // The caller owns the view, which as a local of the test body is gone before the fixture and
    // its container are.
    std::unique_ptr<WordCloudView> showView(QSize size = {900, 700}, bool active = true) {
        auto view = std::make_unique<WordCloudView>(m_container, active);
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Past the warm-up: the layout the page keeps.
        test::pumpEvents(30);
        return view;
    }

    // Points at an element of the canvas's placed list, so use it before the next layout or copy
    // the word. A missing word fails the test here, but the caller still has to check for null
    // before going on.
    static const WordCloudCanvas::PlacedWord* placedWord(WordCloudCanvas* canvas, const QString& text) {
        for (const auto& w : canvas->placed())
            if (w.text == text)
                return &w;
        ADD_FAILURE() << "not placed: " << text.toStdString();
        return nullptr;
    }

    // Hidden sheets are passed over, so null means that the user sees none.
    static EntryListSheet* openSheet() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<EntryListSheet*>(w); s && s->isVisible())
                return s;
        return nullptr;
    }

    std::shared_ptr<PreferenceStore> m_prefs = std::make_shared<PreferenceStore>();
    std::shared_ptr<RecordingCloudShareSheet> m_sheet = std::make_shared<RecordingCloudShareSheet>();
    test::TempDir m_dir;
    // Declared after the folder and therefore destroyed before it: whatever the container opened
    // there goes first.
    ProviderContainer m_container;
    std::shared_ptr<AsyncNotifier<EntryList>> m_rows;
};

TEST_F(WordCloudViewTest, LoadingErrorEmptyAndCloudStates) {
    // Set before the view exists, so this covers the first state a page can start in. The later
    // states arrive at a page that is already showing.
    m_rows->setState(AsyncValue<EntryList>::loading());
    auto view = showView();
    EXPECT_EQ(view->state(), WordCloudView::State::loading);

    m_rows->setState(AsyncValue<EntryList>::error(std::make_exception_ptr(std::runtime_error("disk gone"))));
    EXPECT_EQ(view->state(), WordCloudView::State::error);
    EXPECT_EQ(view->errorText(), QStringLiteral("Error: disk gone"));

    // No tags and no word that passes the filters: the empty message.
    setRows({cloudRow(1, {}, "a b c 1234")});
    // Having nothing to draw is still the data state. The canvas shows the message itself when its
    // word list is empty.
    EXPECT_EQ(view->state(), WordCloudView::State::data);
    EXPECT_TRUE(view->canvas()->inputs().words.isEmpty());
    EXPECT_EQ(view->canvas()->emptyText(),
              QStringLiteral("Tap \"New\" or share content from another app to Velkaris."));

    setRows(sample());
    ASSERT_FALSE(view->canvas()->placed().empty());
    EXPECT_EQ(view->canvas()->placed().front().text, QStringLiteral("GARDEN"));
    // The canvas is the page less its padding.
    EXPECT_EQ(view->canvas()->width(), 900 - 2 * WordCloudView::kPadding);

    // A refresh keeps the cloud; a reload without a value shows the spinner.
    const AsyncValue<EntryList> shown = m_rows->state();
    // Both states are derived from the same loaded value, so only the kind of update differs
    // between the two checks.
    m_rows->setState(shown.refreshing());
    EXPECT_EQ(view->state(), WordCloudView::State::data);
    m_rows->setState(shown.reloading());
    EXPECT_EQ(view->state(), WordCloudView::State::loading);
}

TEST_F(WordCloudViewTest, RelayoutsOnlyWhenItemsWeightsModeOrWindowChange) {
    auto view = showView({800, 700});
    WordCloudCanvas* canvas = view->canvas();
    const int first = canvas->layoutCount();
    const auto before = canvas->placed();
    ASSERT_FALSE(before.empty());

    // The same rows again: every word stays where it is.
    setRows(sample());
    test::pumpEvents(20);
    // The list is a new object with equal content, so the decision to lay out again has to rest on
    // content and not on identity. The count alone would miss words that moved, hence the
    // comparison of centres.
    EXPECT_EQ(canvas->layoutCount(), first);
    ASSERT_EQ(canvas->placed().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(canvas->placed()[i].center, before[i].center);

    // Another weight: a new layout, and the entrance plays again.
    EntryList rows = sample();
    rows.push_back(cloudRow(5, {"BOOKS"}, "note"));
    setRows(rows);
    // Counted without running the event loop: the layout happens within the state change itself.
    EXPECT_EQ(canvas->layoutCount(), first + 1);
    // Has to be read before any events are processed, since the animation leaves 0 as soon as it
    // ticks.
    EXPECT_EQ(canvas->entranceValue(), 0.0);
    EXPECT_TRUE(waitUntil([&] { return canvas->isEntranceRunning(); }));

    // The colour mode is part of the signature.
    syncWait(m_container.read(wordCloudColorModeProvider)->setMode(WordCloudColorMode::colorful));
    EXPECT_EQ(canvas->layoutCount(), first + 2);
    EXPECT_EQ(canvas->placed().front().color, QColor::fromRgba(0xFFE53935));

    // Crossing 840: the wide font range at once.
    const double narrowLead = canvas->placed().front().fontSize;
    view->resize(1400, 700);
    test::pumpEvents(20);
    EXPECT_EQ(canvas->layoutCount(), first + 3);
    // The font range depends on the canvas size, which is the page less its padding on both sides:
    // the window size would give the wrong range.
    const QSizeF wideCanvas(1400 - 2 * WordCloudView::kPadding, 700 - 2 * WordCloudView::kPadding);
    EXPECT_DOUBLE_EQ(canvas->placed().front().fontSize, WordCloudLayout::fontRange(wideCanvas, true).maxFont);
    EXPECT_NE(canvas->placed().front().fontSize, narrowLead);

    // Becoming the current page lays out afresh after the warm-up.
    view->setActive(false);
    view->setActive(true);
    // Read after the switch, so a layout made at once would not satisfy the wait below. Only one
    // that comes later, from the event loop, does.
    const int beforeWarmup = canvas->layoutCount();
    EXPECT_TRUE(waitUntil([&] { return canvas->layoutCount() > beforeWarmup; }));
}

TEST_F(WordCloudViewTest, TapNearAWordListsItsEntriesAndEmptyCanvasDoesNothing) {
    auto view = showView();
    WordCloudCanvas* canvas = view->canvas();
    const auto* garden = placedWord(canvas, QStringLiteral("GARDEN"));
    ASSERT_TRUE(garden);
    // Copied out as a plain rectangle, and used to aim the click just outside the word.
    const QRectF box = WordCloudLayout::wordBounds(*garden);

    // Empty canvas: the corner is far from every word.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(openSheet(), nullptr);

    // Three pixels right of the box still hits; private entries are listed
    // under their locked label.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPointF(box.right() + 3, box.center().y()).toPoint());
    EntryListSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("GARDEN"));
    // Entries 1, 2 and 4 carry GARDEN. The private one is counted too, although the session is
    // locked.
    EXPECT_EQ(sheet->rowCount(), 3);
    QStringList labels;
    for (int i = 0; i < sheet->rowCount(); ++i)
        labels << sheet->row(i)->accessibleName();
    EXPECT_TRUE(labels.contains(QStringLiteral("Private entry"))) << labels.join(" | ").toStdString();
    // Entry 4 is titled "Grandma's sauce": a locked row must not give that away, not even through
    // its accessible name.
    EXPECT_FALSE(labels.join(" ").contains(QStringLiteral("Grandma")));
    delete sheet;

    // A word whose entries no longer match opens nothing.
    WordCloudCanvas::PlacedWord stale = *garden;
    stale.frequency = {QStringLiteral("ORCHARD"), 3, true};
    // Called directly because no click could reach a word that is not on the canvas. It stands for
    // a tap that arrives after the entries have changed.
    canvas->onWordTap(stale);
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(WordCloudViewTest, LockedPrivateTextsStayOutOfTheCloudUntilUnlocked) {
    auto view = showView();
    // A word that is not in the cloud yields 0, so an absent word fails the comparison like any
    // wrong weight.
    auto weightOf = [&](const QString& w) {
        for (const WordFrequency& f : view->canvas()->inputs().words)
            if (f.word == w)
                return f.weight;
        return 0;
    };
    // The private entry's tags count, its text does not.
    EXPECT_EQ(weightOf(QStringLiteral("PRIVATE")), 3);
    // Entries 1 and 2 count once each and entry 4 is left out. Unlocking adds its text and makes
    // it 3. The tag PRIVATE weighs 3 with a single entry, so a tag counts for more than a word in
    // a text.
    EXPECT_EQ(weightOf(QStringLiteral("TOMATOES")), 2);
    const int layouts = view->canvas()->layoutCount();
    m_container.read(privateSessionUnlockedProvider)->setState(true);
    EXPECT_EQ(weightOf(QStringLiteral("TOMATOES")), 3);
    // Exactly one more layout: unlocking changes the weights once and must not lay out twice.
    EXPECT_EQ(view->canvas()->layoutCount(), layouts + 1);
}

TEST_F(WordCloudViewTest, LongPressSavesTheFinishedCloudOnceAndShares) {
    auto view = showView({900, 700});
    WordCloudCanvas* canvas = view->canvas();
    // Halfway through a fresh entrance.
    canvas->invalidateLayoutCache();
    // This only queues a repaint, so the entrance moves on while the wait below runs the event
    // loop.
    canvas->update();
    EXPECT_TRUE(waitUntil([&] { return canvas->entranceValue() > 0.3; }));
    // Without this the test could pass on an entrance that had already ended, and would prove
    // nothing about saving in the middle of one.
    ASSERT_LT(canvas->entranceValue(), 1.0);

    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(5, 5));
    // The button stays down until the long press fires and the save begins. Releasing earlier
    // would make it an ordinary click.
    EXPECT_TRUE(waitUntil([&] { return canvas->isSaving(); }, 2000));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(5, 5));
    // A second press during the save is ignored.
    canvas->saveWordCloudImage();
    EXPECT_TRUE(waitUntil([&] { return !canvas->isSaving(); }));
    ASSERT_EQ(m_sheet->shared.size(), 1);
    EXPECT_EQ(openSheet(), nullptr); // the release was no tap

    const QStringList share = m_sheet->shared.front();
    const QString path = share[0];
    // The time pattern is checked on the name suggested to the share target. Of the path itself,
    // only the folder is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                                       R"(^velkaris-wordcloud-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.\d{3}Z\.png$)"))
                    .match(share[1])
                    .hasMatch())
        << share[1].toStdString();
    EXPECT_EQ(share[2], QStringLiteral("image/png"));
    EXPECT_EQ(share[3], QStringLiteral("Velkaris word cloud"));
    const AppDirectories dirs = AppDirectories::under(m_dir.path());
    EXPECT_EQ(QFileInfo(path).absolutePath(), ShareOutFolder::pathFor(dirs));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(ShareOutFolder::pathFor(dirs)).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions:
    // everything for the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The file is the finished cloud at the screen's pixel ratio.
    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    const qreal ratio = canvas->devicePixelRatioF();
    EXPECT_EQ(saved.size(), canvas->size() * ratio);
    // The press came in mid-entrance, yet the entrance is complete after the save, so no
    // half-grown words end up in the file.
    EXPECT_EQ(canvas->entranceValue(), 1.0);
    // QImage compares the pixel format as well, and a loaded PNG has a pixel ratio of 1. The fresh
    // rendering is brought to both before the pixels are compared.
    QImage finished = canvas->renderImage(ratio).convertToFormat(saved.format());
    finished.setDevicePixelRatio(1);
    EXPECT_EQ(saved, finished);
}

TEST_F(WordCloudViewTest, FailedSaveShowsTheNoticeAndThePageStaysUsable) {
    auto view = showView();
    WordCloudCanvas* canvas = view->canvas();
    m_sheet->fail = true;
    syncWait(canvas->saveWordCloudImage());
    // The flag has to drop after a failure too. A save is ignored while it is up, so the retry
    // below would do nothing.
    EXPECT_FALSE(canvas->isSaving());
    ASSERT_NE(AppSnackBar::currentBanner(), nullptr);
    EXPECT_EQ(AppSnackBar::currentBanner()->message(), QStringLiteral("Could not save the word cloud image."));
    m_sheet->fail = false;
    syncWait(canvas->saveWordCloudImage());
    // The failed attempt recorded nothing, so this one is the retry.
    EXPECT_EQ(m_sheet->shared.size(), 1);
}

TEST_F(WordCloudViewTest, PullingDownOverTheCloudRefreshes) {
    auto view = showView();
    WordCloudCanvas* canvas = view->canvas();
    // Set up before the gesture so that it catches what the refresh prints. A refresh that fails
    // would otherwise show only as one that ended.
    test::CapturedConsole console;
    bool started = false;
    QObject::connect(view->pull(), &PullToRefresh::refreshStarted, view.get(), [&] { started = true; });
    const QPoint from(canvas->width() / 2, 20);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // Twenty moves of 10 pixels, so the canvas sees a drag that grows to 200 and not a single
    // jump.
    for (int dy = 10; dy <= 200; dy += 10)
        QTest::mouseMove(canvas, from + QPoint(0, dy));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(0, 200));
    EXPECT_TRUE(started);
    // The refresh works on the container: it ends before the test does.
    EXPECT_TRUE(waitUntil([&] { return !view->pull()->isRefreshing(); }, 10000));
    EXPECT_FALSE(console.lines().join(u'\n').contains(QStringLiteral("Refresh failed"))) << console.lines().join(u'\n').toStdString();
    // The pull took the press: held past a long press, it neither opened a
    // word's entries nor saved the cloud.
    QTest::qWait(WordCloudCanvas::kLongPressMs + 100);
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_FALSE(canvas->isSaving());
    EXPECT_TRUE(m_sheet->shared.isEmpty());
}

TEST(WordCloudImageName, UtcTimeWithDashesAndMilliseconds) {
    // 10:33 in a zone one hour east of UTC is 09:33 UTC.
    const QDateTime local(QDate(2026, 12, 15), QTime(10, 33, 18, 123), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(WordCloudImageName::forTime(local), QStringLiteral("velkaris-wordcloud-2026-12-15T09-33-18.123Z.png"));
    const QDateTime whole(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // Single digits are padded and a whole second still gets .000, so the name keeps the same
    // width for both times.
    EXPECT_EQ(WordCloudImageName::forTime(whole), QStringLiteral("velkaris-wordcloud-2026-01-02T03-04-05.000Z.png"));
}

TEST(ShareOutFolder, IsPrivateEmptiedAndNeverALink) {
    test::TempDir dir;
    const AppDirectories dirs = AppDirectories::under(dir.path());
    // Missing: made with 0700.
    const QString folder = ShareOutFolder::prepare(dirs);
    // Looks at the read bits alone. The exact mode is compared further down, after the folder has
    // been opened up and prepared again.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QFile(folder + "/old.png").open(QIODevice::WriteOnly);
    QDir(folder).mkdir("sub");
    // A file inside a subfolder: emptying has to go down the tree, because a folder that is not
    // empty cannot simply be removed.
    QFile(folder + "/sub/x.txt").open(QIODevice::WriteOnly);
    EXPECT_TRUE(ShareOutFolder::empty(dirs));
    // Hidden entries are included so that a leftover dot file counts. The "." and ".." entries are
    // left out, or no folder would ever be empty.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Opened up by someone: closed again.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The folder exists this time, so the mode has to be set on every call and not only when the
    // folder is made: 0755 goes back to 0700.
    ShareOutFolder::prepare(dirs);
    struct stat info {};
    ::stat(QFile::encodeName(folder).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A link in its place is refused and left alone, with what it points to.
    QDir(folder).removeRecursively();
    QDir().mkpath(dir.file("elsewhere"));
    QFile(dir.file("elsewhere/keep.txt")).open(QIODevice::WriteOnly);
    // The folder was removed first so that the link can take its exact path. The link leads to a
    // folder with a file in it, which makes following it visible.
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), folder));
    EXPECT_THROW(ShareOutFolder::prepare(dirs), std::runtime_error);
    // Refusal shows differently in the two calls: prepare() throws, while empty() returns false.
    EXPECT_FALSE(ShareOutFolder::empty(dirs));
    // Had the link been followed, this file would have been deleted like old.png above.
    EXPECT_TRUE(QFile::exists(dir.file("elsewhere/keep.txt")));
}

TEST(WordCloudPainter, EntranceTimingPerWord) {
    // One word: starts at once and takes 45 % of the entrance.
    EXPECT_DOUBLE_EQ(WordCloudPainter::wordProgress(0, 1, 0.225), 0.5);
    // Of 10 words the last starts at 9/10 x 0.55 and ends at 0.945.
    EXPECT_EQ(WordCloudPainter::wordProgress(9, 10, 0.495), 0.0);
    // (0.945 - 0.495) / 0.45 is exactly 1.
    EXPECT_DOUBLE_EQ(WordCloudPainter::wordProgress(9, 10, 0.945), 1.0);
    // Unclamped this would be (1 - 0.495) / 0.45, about 1.12. Progress has to stop at 1 once a
    // word has finished.
    EXPECT_DOUBLE_EQ(WordCloudPainter::wordProgress(9, 10, 1.0), 1.0);
    // The size curve overshoots before it settles; the fade does not.
    double peak = 0;
    // Adding 0.01 repeatedly gathers rounding errors and may miss 1.0, so the end of the curve is
    // checked on its own below.
    for (double u = 0; u <= 1.0; u += 0.01)
        peak = std::max(peak, WordCloudPainter::growCurve().valueForProgress(u));
    EXPECT_GT(peak, 1.02);
    EXPECT_NEAR(WordCloudPainter::growCurve().valueForProgress(1.0), 1.0, 1e-6);
    // Ease-out (0, 0, 0.58, 1) at half time, solved by hand: 0.684.
    EXPECT_NEAR(WordCloudPainter::fadeCurve().valueForProgress(0.5), 0.684, 0.005);
}

TEST(WordCloudPainter, SettledSpritesShowTheWordsAsTheirTextDoes) {
    BundledFonts::configure();
    // Nine words of equal weight. The size is read before each push, so the first four carry the
    // flag and the other five do not.
    QList<WordFrequency> items;
    for (const char* w : {"GARDEN", "IDEAS", "BERLIN", "PHOTOGRAPHY", "TODO", "STRAßE", "REISE", "MUSIC", "LISBON"})
        items.push_back({QString::fromUtf8(w), 5, items.size() < 4});
    for (qreal ratio : {1.0, 2.0}) {
        // The image size is rounded to whole pixels: 301 by 208 at ratio 1, and 603 by 415 at
        // ratio 2.
        const QSizeF canvas(301.3, 207.7); // odd sizes: centres off the pixel grid
        const auto words = WordCloudLayout::compute(items, WordCloudColorMode::colorful, canvas, false);
        const auto texts = WordCloudPainter::layoutTexts(words);
        auto render = [&](bool sprites) {
            QImage image((canvas * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            // Lets the painter work in canvas units, in which the words were placed, while the
            // image holds ratio times as many pixels each way.
            image.setDevicePixelRatio(ratio);
            // A new QImage has undefined pixels. White is also the background against which inked
            // pixels are counted.
            image.fill(Qt::white);
            QPainter painter(&image);
            if (sprites)
                WordCloudPainter::paintSprites(painter, words, WordCloudPainter::renderSprites(words, texts, ratio),
                                               ratio, 1.0);
            else
                WordCloudPainter::paint(painter, words, texts, 1.0);
            return image;
        };
        const QImage text = render(false);
        const QImage sprite = render(true);
        int inked = 0;
        int off = 0;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x) {
                const QColor a = text.pixelColor(x, y);
                const QColor b = sprite.pixelColor(x, y);
                inked += a != Qt::white ? 1 : 0;
                // The channel that differs most decides, so a change of hue counts as much as one
                // of brightness.
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
                off += d > 8 ? 1 : 0;
            }
        SCOPED_TRACE(ratio);
        // Two blank images would match perfectly, so there must be real ink first. The limit below
        // grows with it: 4000 inked pixels give 4000 / 200 + 5 = 25, so at most 24 may differ by
        // more than 8.
        EXPECT_GT(inked, 1000);
        // Not shifted or blurred: at most a rounding difference here and there.
        EXPECT_LT(off, inked / 200 + 5) << "of " << inked;
    }
}

} // namespace
} // namespace velkaris
