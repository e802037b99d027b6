#include "shared/widgets/worker_picture.h"

#include "shared/utils/background_pool.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <memory>
#include <mutex>
#include <vector>

namespace velkaris {
namespace {

// A view replaced while its picture is drawn must not stop the interface
// for the rest of the drawing: the owner goes at once, and the drawing,
// released only after that, still ends on its own.
TEST(WorkerPictureTest, AnOwnerGoingWhileItsPictureIsDrawnDoesNotWaitForIt) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto entered = std::make_shared<std::promise<void>>();
    auto waitedOut = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> drawingEnded = ended->get_future();
    // Gone with the last copy of the drawing function.
    struct EndsWithTheDrawing {
        explicit EndsWithTheDrawing(std::shared_ptr<std::promise<void>> e) : ended(std::move(e)) {}
        ~EndsWithTheDrawing() { ended->set_value(); }
        std::shared_ptr<std::promise<void>> ended;
    };
    auto marker = std::make_shared<EndsWithTheDrawing>(ended);

    auto picture = std::make_unique<WorkerPicture>();
    WorkerPicture::Spec spec;
    spec.rect = QRectF(0, 0, 64, 16);
    spec.fill = Qt::white;
    // One band (fewer rows than the narrowest band), so the drawing is one
    // call.
    picture->request(spec, [released, entered, waitedOut, marker](QPainter& painter, const QRectF& area) {
        entered->set_value();
        if (released.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
            waitedOut->store(true);
        painter.fillRect(area, Qt::black);
    });
    marker.reset();
    entered->get_future().wait();
    picture.reset();
    release->set_value();
    ASSERT_EQ(drawingEnded.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(waitedOut->load()) << "the owner's end waited for the drawing";
}

// Every pool thread may be drawing a picture in bands at the same time (a
// machine with few cores, several graphs at once): the bands must still
// all be drawn, not wait for threads that are all waiting themselves.
TEST(WorkerPictureTest, PicturesInBandsOnEveryPoolThreadAtOnceAllFinish) {
    const int pictures = std::max(2, backgroundPool()->maxThreadCount());
    WorkerPicture::Spec spec;
    spec.rect = QRectF(0, 0, 64, 512);
    spec.fill = Qt::white;
    std::vector<QFuture<QImage>> drawings;
    for (int i = 0; i < pictures; ++i)
        drawings.push_back(runInBackground([spec] {
            return WorkerPicture::render(spec, [](QPainter& painter, const QRectF& area) {
                painter.fillRect(area, Qt::black);
            }, 4);
        }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (QFuture<QImage>& drawing : drawings) {
        while (!drawing.isFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(drawing.isFinished()) << "the bands of a picture were never drawn";
        const QImage image = drawing.result();
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(63, 511), QColor(Qt::black));
    }
}

// A newer request does not wait for an extra picture (the margin around a
// view already shown): the extra one is stopped where it stands, within the
// bands under way too (a drawing that asks stopRequested() between its parts
// ends there, on every thread drawing a band of it), and never shown; the
// new one follows at once. A needed picture, by contrast, is finished and
// shown before the next starts. The slow picture's bands draw until
// released, and an extra one is released only after the next is shown.
TEST(WorkerPictureTest, ANewRequestStopsAnExtraPictureButNotANeededOne) {
    EXPECT_FALSE(WorkerPicture::stopRequested()) << "outside a band";
    for (const WorkerPicture::Kind first : {WorkerPicture::Kind::Extra, WorkerPicture::Kind::Needed}) {
        const bool extra = first == WorkerPicture::Kind::Extra;
        SCOPED_TRACE(extra ? "extra" : "needed");
        WorkerPicture picture;
        std::vector<quint64> shown;
        QObject::connect(&picture, &WorkerPicture::finished, &picture,
                         [&] { shown.push_back(picture.spec().version); });
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        auto entered = std::make_shared<std::promise<void>>();
        auto stoppedBands = std::make_shared<std::atomic<int>>(0);
        WorkerPicture::Spec slow;
        slow.rect = QRectF(0, 0, 64, 1024);
        slow.fill = Qt::white;
        slow.version = 1;
        auto enteredOnce = std::make_shared<std::once_flag>();
        picture.request(
            slow,
            [released, entered, enteredOnce, stoppedBands](QPainter& painter, const QRectF& area) {
                std::call_once(*enteredOnce, [&] { entered->set_value(); });
                while (released.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
                    if (WorkerPicture::stopRequested()) {
                        stoppedBands->fetch_add(1);
                        return;
                    }
                }
                painter.fillRect(area, Qt::black);
            },
            first);
        entered->get_future().wait();
        WorkerPicture::Spec next = slow;
        // Bands none of which is stopped by the slow picture's flag.
        next.rect = QRectF(0, 0, 64, 512);
        next.version = 2;
        picture.request(next, [](QPainter& painter, const QRectF& area) { painter.fillRect(area, Qt::red); });
        if (!extra)
            release->set_value();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((shown.empty() || shown.back() != 2) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (extra)
            release->set_value();
        ASSERT_FALSE(shown.empty()) << "the next picture waited for the bands under way";
        EXPECT_EQ(shown.back(), 2u);
        EXPECT_EQ(picture.image().pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(picture.image().pixelColor(63, 511), QColor(Qt::red));
        if (extra) {
            EXPECT_EQ(shown, std::vector<quint64>{2});
            EXPECT_GE(stoppedBands->load(), 1);
        } else {
            EXPECT_EQ(shown, (std::vector<quint64>{1, 2}));
            EXPECT_EQ(stoppedBands->load(), 0);
        }
    }
}

} // namespace
} // namespace velkaris
