// The attachment tile, the zoomable picture viewer and opening attachments.

#include "core/attachments/attachment_storage.h"
#include "features/capture/presentation/attachment_box.h"
#include "features/capture/presentation/attachment_circle_button.h"
#include "shared/attachments/attachment_image_decode.h"
#include "shared/attachments/attachment_image_viewer_screen.h"
#include "shared/attachments/attachment_opener.h"
#include "shared/attachments/attachment_zoom_view.h"
#include "platform/system_opener.h"
#include "support/recording_system_opener.h"
#include "support/test_support.h"

#include "shared/widgets/app_snack_bar.h"

#include "shared/utils/contrast_ink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

namespace velkaris {
namespace {

using test::pumpEvents;
using test::syncWait;

// Writes a picture of a single colour and returns its path, so that the call can stand where a
// path is needed. The data is PNG whatever the ending of the path says.
QString writePicture(const QString& path, QSize size, QColor colour = QColor(40, 120, 200)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Runs the event loop in steps of 10 ms until the condition holds. The time is counted in steps,
// so a slow step makes the real wait longer; the condition is asked once more at the end.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; waited < ms && !done(); waited += 10) pumpEvents(10);
    return done();
}

TEST(AttachmentImageDecode, DecodeWidths) {
    EXPECT_EQ(AttachmentImageDecode::thumbnailCacheWidth(2.0), 208);
    EXPECT_EQ(AttachmentImageDecode::thumbnailCacheWidth(1.0), 104);
    // 104 x 0.5 would be 52, so the lower limit of 64 applies. In the next case 104 x 6 is 624,
    // which is cut to 512.
    EXPECT_EQ(AttachmentImageDecode::thumbnailCacheWidth(0.5), 64);
    EXPECT_EQ(AttachmentImageDecode::thumbnailCacheWidth(6.0), 512);
    EXPECT_EQ(AttachmentImageDecode::viewerCacheWidth(2.0, 800), 1200);
    EXPECT_EQ(AttachmentImageDecode::viewerCacheWidth(1.0, 100), 256);
    // The result matches 300.2 x 1.5 doubled, which is 900.6, taken to a whole pixel. The two
    // cases before it show the limits of 1200 and 256.
    EXPECT_EQ(AttachmentImageDecode::viewerCacheWidth(1.5, 300.2), 901);
}

TEST(AttachmentBox, DocumentIconsByEnding) {
    // The ending is compared without regard to case. A name without a dot has no ending, so "pdf"
    // alone is a generic file, and so is the long form "markdown".
    const std::vector<std::pair<QString, AttachmentDocumentIcon>> cases{
        {"REPORT.PDF", AttachmentDocumentIcon::pdf},        {"letter.docx", AttachmentDocumentIcon::textDocument},
        {"data.CSV", AttachmentDocumentIcon::table},        {"sheet.xls", AttachmentDocumentIcon::table},
        {"todo.md", AttachmentDocumentIcon::notes},         {"notes.markdown", AttachmentDocumentIcon::genericFile},
        {"pdf", AttachmentDocumentIcon::genericFile},       {"a.txt", AttachmentDocumentIcon::notes}};
    for (const auto& [name, icon] : cases) EXPECT_EQ(documentIconForFileName(name), icon) << name.toStdString();
}

TEST(AttachmentBox, TapOpensAndButtonsAppearOnlyWithTheirActions) {
    int opened = 0, shared = 0, removed = 0;
    // The actions are given in the order open, share, remove.
    AttachmentBox full(false, "report.pdf", QString(),
                       {[&] { ++opened; }, [&] { ++shared; }, [&] { ++removed; }});
    full.show();
    ASSERT_NE(full.shareButton(), nullptr);
    ASSERT_NE(full.removeButton(), nullptr);
    EXPECT_EQ(full.size(), QSize(104, 104));
    // Share sits bottom left, remove top right.
    EXPECT_LT(full.shareButton()->geometry().center().x(), 52);
    EXPECT_GT(full.shareButton()->geometry().center().y(), 52);
    EXPECT_GT(full.removeButton()->geometry().center().x(), 52);
    EXPECT_LT(full.removeButton()->geometry().center().y(), 52);

    // The middle of the tile is clear of both corner buttons. Each count ends at 1, so a click on
    // a button does not open the attachment as well.
    QTest::mouseClick(&full, Qt::LeftButton, {}, QPoint(52, 52));
    QTest::mouseClick(full.shareButton(), Qt::LeftButton);
    QTest::mouseClick(full.removeButton(), Qt::LeftButton);
    EXPECT_EQ(std::tuple(opened, shared, removed), std::tuple(1, 1, 1));

    // Without actions the buttons are not created at all, rather than hidden.
    AttachmentBox bare(false, "notes.txt", QString(), {});
    EXPECT_EQ(bare.shareButton(), nullptr);
    EXPECT_EQ(bare.removeButton(), nullptr);
    EXPECT_TRUE(bare.findChildren<AttachmentCircleButton*>().isEmpty());
}

// A long document name keeps clear of the share button in the corner.
TEST(AttachmentBox, LongNamesStayClearOfTheShareButton) {
    // Sharing is possible here but removing is not, so just the lower left corner is taken.
    AttachmentBox box(false, "Quarterly report of the storage committee 2026 final.pdf", QString(),
                      {[] {}, [] {}, {}});
    box.show();
    ASSERT_NE(box.shareButton(), nullptr);
    // The name is too long for one line and is laid out on two. The line height is passed in, here
    // the font's height and two pixels more.
    const QList<QRectF> lines = box.nameLineRects(box.fontMetrics().height() + 2);
    ASSERT_EQ(lines.size(), 2);
    for (const QRectF& line : lines) {
        EXPECT_FALSE(line.intersects(QRectF(box.shareButton()->geometry())));
        EXPECT_TRUE(QRectF(box.rect()).contains(line));
        // Keeps the layout from avoiding the button by squeezing a line to almost nothing.
        EXPECT_GT(line.width(), 40);
    }
}

TEST(AttachmentBox, OnlyALeftButtonReleasedOnTheTileOpensIt) {
    int opened = 0, shared = 0;
    AttachmentBox box(false, "report.pdf", QString(), {[&] { ++opened; }, [&] { ++shared; }, {}});
    box.show();
    // Pressed on the tile, let go outside it: the user changed their mind.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(52, 52));
    // The release goes to the tile that took the press, but its position is far outside the tile's
    // 104 pixels.
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(52, 52));
    EXPECT_EQ(opened, 0);
    // The point is in the lower left quarter, where the share button sits, but the click is sent
    // to the tile itself.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shared, 0) << "a tap on the tile is not a tap on its share button";
}

TEST(AttachmentBox, ImageTileShowsThumbnailOrFallsBack) {
    test::TempDir dir;
    // The shown name and the file on disk are separate: the name ends in .webp while the thumbnail
    // is read from a PNG.
    AttachmentBox picture(true, "beach.webp", writePicture(dir.file("beach.png"), {640, 480}), {});
    // Thumbnails load in the background, so the result is read after loading has ended, whichever
    // way it went.
    ASSERT_TRUE(waitFor([&] { return !picture.isLoadingThumbnail(); }));
    EXPECT_TRUE(picture.showsThumbnail());

    QFile broken(dir.file("broken.webp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("RIFF\x10\0\0\0WEBPVP8L garbage");
    // Closing writes the bytes to disk before a tile tries to read them.
    broken.close();
    for (const QString& file : {dir.file("missing.webp"), dir.file("broken.webp")}) {
        AttachmentBox box(true, "holiday.webp", file, {});
        ASSERT_TRUE(waitFor([&] { return !box.isLoadingThumbnail(); }));
        EXPECT_FALSE(box.showsThumbnail()) << file.toStdString();
    }

    // A stored row whose path leaves the folder never reads that file.
    const AttachmentStorage storage(dir.path());
    AttachmentBox* outside = AttachmentBox::forAttachment(
        {"beach.webp", "../beach.png", "image/webp", "image", 10}, storage, {});
    // Asked at once, without waiting: a refused path must not even start a load.
    EXPECT_FALSE(outside->isLoadingThumbnail());
    EXPECT_FALSE(outside->showsThumbnail());
    // The tile was made without a parent, so the test has to delete it.
    delete outside;
}

// Shows a 400 x 300 picture in an 800 x 600 view, and begins each test at scale 1 with no offset.
class ZoomViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(800, 600);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        view.setImage(image);
        view.show();
    }
    // Sends a wheel turn straight to the view, so its effect can be read on the next line. One
    // notch of a common mouse wheel is 120; a negative value scrolls down and zooms out.
    void wheel(QPointF at, int angleY) {
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }
    AttachmentZoomView view;
};

TEST_F(ZoomViewTest, DoubleClickZoomsAboutThePointAndBack) {
    const QPoint p(200, 150);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, p);
    EXPECT_DOUBLE_EQ(view.currentScale(), 2.5);
    // Zooming about a point moves the content by p - 2.5p, here (-300, -225), so 2.5 x 200 - 300
    // gives 200 again.
    EXPECT_EQ(view.transformation().map(QPointF(p)), QPointF(p)); // the point stays under the pointer
    // While zoomed in, a double click resets the view and where it lands does not matter.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_TRUE(view.transformation().isIdentity());
}

TEST_F(ZoomViewTest, WheelZoomsAboutPointerBetweenOneAndSix) {
    const QPointF pointer(500, 200);
    wheel(pointer, -120); // scrolling down at 1x: already at the lower limit
    EXPECT_TRUE(view.transformation().isIdentity());

    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(300, 300));
    // Remembers which spot of the content is under the pointer. It is taken once, before the loop,
    // so small errors that add up over many turns would show.
    const QPointF content = view.transformation().inverted().map(pointer);
    double last = view.currentScale();
    // Each notch multiplies the scale by exp(0.1), so going from 2.5 to 6 takes nine turns. The
    // limit of 40 ends the loop if the scale stops growing.
    for (int i = 0; i < 40 && view.currentScale() < 6.0; ++i) {
        wheel(pointer, 120);
        EXPECT_GT(view.currentScale(), last);
        last = view.currentScale();
        // The content under the pointer stays under it.
        const QPointF shown = view.transformation().map(content);
        EXPECT_NEAR(shown.x(), pointer.x(), 1e-6);
        EXPECT_NEAR(shown.y(), pointer.y(), 1e-6);
    }
    // The last turn would overshoot and is cut to exactly 6.
    EXPECT_DOUBLE_EQ(view.currentScale(), 6.0);
    // Set up once the limit is reached, so it counts just the turns that follow.
    QSignalSpy changed(&view, &AttachmentZoomView::transformationChanged);
    wheel(pointer, 120); // further scrolling at the limit changes nothing
    EXPECT_EQ(changed.count(), 0);

    // One notch is 50 points: exp(-50 x 0.002) of the scale.
    wheel(pointer, -120);
    // The scale goes from 6 to about 5.43.
    EXPECT_NEAR(view.currentScale(), 6.0 * std::exp(-0.1), 1e-9);
    // A wheel event without vertical movement changes nothing, so the count stays at the one
    // change made by the turn before.
    wheel(pointer, 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ZoomViewTest, DraggingPansWithinTheMargin) {
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(1000, 300)); // far past the right edge
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(1000, 300));
    // The pointer moved 600 pixels to the right, but the picture stops at the margin. Dragging
    // leaves the scale alone.
    EXPECT_DOUBLE_EQ(view.transformation().dx(), AttachmentZoomView::kBoundaryMargin);
    EXPECT_DOUBLE_EQ(view.currentScale(), 1.0);
}

TEST(AttachmentImageViewer, ShowsTitleShareAndDecodeWidth) {
    test::TempDir dir;
    int shared = 0;
    AttachmentImageViewerScreen screen(writePicture(dir.file("p.png"), {1600, 1000}), "Sunset over the bay.webp",
                                       [&] { ++shared; });
    // Connected before the screen is shown, so that a quick decode cannot be missed.
    QSignalSpy settled(&screen, &AttachmentImageViewerScreen::decodeSettled);
    screen.resize(500, 400);
    screen.show();
    // The picture is decoded by a worker: the window is shown before it is.
    EXPECT_TRUE(screen.isDecoding());
    // The view exists from the start and gets its picture when the worker is done.
    EXPECT_FALSE(screen.zoomView()->hasImage());
    // Waiting catches just the signals still to come, so one that has already arrived is looked
    // for first.
    ASSERT_TRUE(settled.count() > 0 || settled.wait(5000));
    EXPECT_EQ(screen.titleText(), "Sunset over the bay.webp");
    ASSERT_NE(screen.shareButton(), nullptr);
    EXPECT_EQ(screen.shareButton()->toolTip(), "Share");
    QTest::mouseClick(screen.shareButton(), Qt::LeftButton);
    EXPECT_EQ(shared, 1);
    EXPECT_TRUE(screen.zoomView()->hasImage());
    // The picture is decoded for the window's width and the screen's pixel ratio, not at its full
    // 1600 pixels.
    EXPECT_EQ(screen.decodedWidth(), AttachmentImageDecode::viewerCacheWidth(screen.devicePixelRatioF(), 500));

    QSignalSpy closing(&screen, &AttachmentImageViewerScreen::closeRequested);
    QTest::mouseClick(screen.closeButton(), Qt::LeftButton);
    // The button asks to be closed by a signal, which leaves the closing to whoever holds the
    // screen.
    EXPECT_EQ(closing.count(), 1);

    // No share action is passed, so there is no button. A missing file still settles the decode
    // and leaves an error text in place of a picture.
    AttachmentImageViewerScreen broken(dir.file("nothing-here.webp"), "gone.webp");
    QSignalSpy brokenSettled(&broken, &AttachmentImageViewerScreen::decodeSettled);
    broken.resize(400, 300);
    broken.show();
    ASSERT_TRUE(brokenSettled.count() > 0 || brokenSettled.wait(5000));
    EXPECT_EQ(broken.shareButton(), nullptr);
    EXPECT_FALSE(broken.zoomView()->hasImage());
    EXPECT_FALSE(broken.zoomView()->errorText().isEmpty());
}

// The title stays readable on the black bar whatever colour the
// application's theme gives its labels.
TEST(AttachmentImageViewer, TitleReadsOnTheBlackBar) {
    // The style sheet belongs to the whole application, so it is kept here and put back at the
    // end.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet("QLabel { color: #3a3a3a; }");
    {
        AttachmentImageViewerScreen screen(QString(), "Sunset.webp");
        screen.resize(400, 300);
        screen.show();
        auto* title = screen.findChild<QLabel*>("attachmentViewerTitle");
        ASSERT_NE(title, nullptr);
        // Style sheet colours reach a widget's palette when it is polished. Doing that now makes
        // the colour read below the one that is drawn.
        title->ensurePolished();
        EXPECT_GE(ContrastInk::ratio(title->palette().color(title->foregroundRole()), Qt::black), 4.5);
    }
    qApp->setStyleSheet(before);
}

TEST(AttachmentImageViewer, GermanTexts) {
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/attachments_de.qm")));
    // The screen takes its texts from the installed translator, so this comes before it is built.
    QCoreApplication::installTranslator(&german);
    AttachmentImageViewerScreen screen(QString(), "x.webp", [] {});
    EXPECT_EQ(screen.shareButton()->toolTip(), QString::fromUtf8("Teilen"));
    EXPECT_EQ(screen.closeButton()->toolTip(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(QCoreApplication::translate("AttachmentZoomView", "Error: "), "Fehler: ");
    // Taken out before the local translator is destroyed. The source text then comes back, which
    // shows that the German one came from this file.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(QCoreApplication::translate("AttachmentZoomView", "Error: "), "Error: ");
}

TEST(AttachmentOpener, PicturesShowInViewerOtherFilesGoToTheSystem) {
    test::TempDir dir;
    const AttachmentStorage storage(dir.path());
    // The folder has to exist before files can be written into it.
    QDir().mkpath(storage.folderPath());
    QFile pdf(storage.resolve("a.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    writePicture(storage.resolve("b.svg"), {10, 10}); // content does not matter: kind decides
    writePicture(storage.resolve("c.webp"), {300, 200});
    // This file really exists, so when it is not opened below, that is due to its place outside
    // the folder and not to its absence.
    QFile outside(dir.file("secret.pdf"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    QWidget window;
    window.resize(640, 480);
    window.show();
    // Records the paths it is given instead of starting a program.
    test::RecordingSystemOpener opener;
    const QPointer<QWidget> context(&window);

    syncWait(AttachmentOpener::open(context, {"Report.pdf", "a.pdf", "application/pdf", "document", 0}, storage, opener));
    syncWait(AttachmentOpener::open(context, {"drawing.svg", "b.svg", "application/octet-stream", "other", 0}, storage,
                                    opener));
    // The system receives the full path inside the folder. The second file has picture data and a
    // picture's ending, but its kind is "other", so it goes there too.
    EXPECT_EQ(opener.opened, QStringList({storage.resolve("a.pdf"), storage.resolve("b.svg")}));

    // Stored names that leave the folder, and files that are gone, open nothing.
    for (const QString& bad : {QString("../secret.pdf"), dir.file("secret.pdf"), QString(), QString("gone.pdf")}) {
        // The four names are a path upwards, an absolute path, an empty name and a file that does
        // not exist. None of them reaches the opener.
        syncWait(AttachmentOpener::open(context, {"x.pdf", bad, "application/pdf", "document", 0}, storage, opener));
    }
    EXPECT_EQ(opener.opened.size(), 2);

    // A picture opens the in-app viewer; the task ends when it is closed.
    bool finished = false;
    // The coroutine lambda is named so that its captures outlive the task.
    auto viewPhoto = [&]() -> QCoro::Task<> {
        QCoro::Task<> task =
            AttachmentOpener::open(context, {"Photo.webp", "c.webp", "image/webp", "image", 0}, storage, opener);
        co_await task;
        finished = true;
    };
    // Started but not waited for: the task lasts as long as the viewer is open, and the test
    // itself has to close it.
    QCoro::Task<> viewing = viewPhoto();
    QDialog* dialog = nullptr;
    // The viewer's dialog is a child of the window passed as context, which is how it is found
    // here.
    ASSERT_TRUE(waitFor([&] {
        dialog = window.findChild<QDialog*>();
        return dialog != nullptr && dialog->isVisible();
    }));
    EXPECT_TRUE(waitFor([&] { return dialog->findChild<AttachmentImageViewerScreen*>()->zoomView()->hasImage(); }));
    EXPECT_FALSE(finished);
    QTest::mouseClick(dialog->findChild<AttachmentImageViewerScreen*>()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(opener.opened.size(), 2);

    // A file no program takes says so instead of doing nothing.
    opener.result = false;
    syncWait(AttachmentOpener::open(context, {"Report.pdf", "a.pdf", "application/pdf", "document", 0}, storage, opener));
    // The attempt ends normally and the failure is reported in a banner, so the caller gets no
    // exception.
    ASSERT_NE(AppSnackBar::currentBanner(), nullptr);
    EXPECT_EQ(AppSnackBar::currentBanner()->message(),
              "Error: No application on this computer could open the file.");
    opener.result = true;
    // The refused attempt was recorded as well. Removing it brings the list back to two for the
    // last check.
    opener.opened.removeLast();

    // Once its screen is gone, opening does nothing.
    window.hide();
    // The window still exists and is merely hidden, so the pointer is not null; that it is no
    // longer visible is enough to stop the opening.
    syncWait(AttachmentOpener::open(context, {"Report.pdf", "a.pdf", "application/pdf", "document", 0}, storage, opener));
    EXPECT_EQ(opener.opened.size(), 2);
}

} // namespace
} // namespace velkaris
