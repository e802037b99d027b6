#pragma once

// Helpers for the shared-widget tests: pixel sampling with a tolerance, the
// kit's German catalogue, and the modal dialog a task has just opened.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace velkaris::test {

inline bool colorsClose(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The largest difference of one channel (alpha included) between two
// pictures, over `area` (the whole of `a` when empty).
inline int largestChannelDifference(const QImage& a, const QImage& b, QRect area = {}) {
    if (area.isEmpty()) area = a.rect();
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// `over` drawn with its alpha on the opaque `under`.
inline QColor composite(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

// Installs the German texts of the kit while alive.
class GermanTexts {
public:
    GermanTexts() {
        m_ok = m_translator.load(QStringLiteral(":/i18n/kit_de.qm"));
        if (m_ok) QCoreApplication::installTranslator(&m_translator);
    }
    ~GermanTexts() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_ok; }

private:
    QTranslator m_translator;
    bool m_ok = false;
};

// Whether `work` handed something to the global thread pool and waited for
// it (as Qt's raster engine does with a fill of many spans). Every thread of
// the pool is kept busy meanwhile, so such a wait only ends once they give
// up after `patienceMs`.
inline bool waitsForTheGlobalPool(const std::function<void()>& work, int patienceMs = 3000) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> gaveUp{0};
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            if (!release.tryAcquire(1, patienceMs))
                ++gaveUp;
        });
    }
    started.acquire(threads);
    work();
    release.release(threads);
    pool->waitForDone();
    return gaveUp.load() > 0;
}

template <class T>
T* findModal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

} // namespace velkaris::test
