#include "core/window/desktop_window_persistence.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace velkaris {

DesktopWindowPersistence::DesktopWindowPersistence(QWidget* window, std::shared_ptr<PreferenceStore> prefs,
                                                   QObject* parent)
    : QObject(parent), m_window(window), m_prefs(std::move(prefs)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { saveNow(); });
}

bool DesktopWindowPersistence::withinWindowRange(double value) {
    // The preference file is plain text that anyone can edit: a NaN, an
    // infinity or a value past what a window can measure would overflow the
    // int of a QSize or QPoint. No screen arrangement reaches the largest
    // widget size Qt allows, so anything beyond it is not a real window.
    return std::isfinite(value) && std::abs(value) <= double(QWIDGETSIZE_MAX);
}

std::optional<QSize> DesktopWindowPersistence::readSavedSize() const {
    try {
        const auto w = m_prefs->getDouble(QString::fromLatin1(kWidthKey));
        const auto h = m_prefs->getDouble(QString::fromLatin1(kHeightKey));
        if (!w || !h || !withinWindowRange(*w) || !withinWindowRange(*h)) return std::nullopt;
        if (*w < kSmallestRestoredSize.width() || *h < kSmallestRestoredSize.height()) return std::nullopt;
        return QSize(qRound(*w), qRound(*h));
    } catch (const PreferenceTypeError&) {
        return std::nullopt;
    }
}

std::optional<QPoint> DesktopWindowPersistence::readSavedPosition() const {
    try {
        const auto x = m_prefs->getDouble(QString::fromLatin1(kXKey));
        const auto y = m_prefs->getDouble(QString::fromLatin1(kYKey));
        if (!x || !y || !withinWindowRange(*x) || !withinWindowRange(*y)) return std::nullopt;
        return QPoint(qRound(*x), qRound(*y));
    } catch (const PreferenceTypeError&) {
        return std::nullopt;
    }
}

bool DesktopWindowPersistence::overlapsAvailableScreen(const QPoint& position, const QSize& size) {
    const QRect frame(position, size);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(frame)) return true;
    }
    return false;
}

void DesktopWindowPersistence::restoreAndShow(const QColor& background) {
    if (!m_window) return;
    QWidget& window = *m_window;
    const QSize size = readSavedSize().value_or(kDefaultSize);
    window.setMinimumSize(kMinimumSize);
    window.resize(size);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    // A position saved on a screen that is gone would open the window out of
    // reach; such a window is centred instead.
    const auto saved = readSavedPosition();
    if (saved && overlapsAvailableScreen(*saved, window.size())) {
        window.move(*saved);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    window.raise();
    window.activateWindow();

    if (!m_listening) {
        window.installEventFilter(this);
        m_listening = true;
    }
}

bool DesktopWindowPersistence::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
            scheduleSave();
            break;
        case QEvent::Close:
            // The close is not held back; the save runs now.
            m_timer.stop();
            saveNow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopWindowPersistence::scheduleSave() { m_timer.start(m_saveDelay); }

void DesktopWindowPersistence::saveNow() {
    if (!m_window) return;
    const QSize size = m_window->size();
    const QPoint position = m_window->pos();
    {
        // The four values go to the file in one write, off the interface
        // thread; a failed write keeps the previous file and is not reported.
        const PreferenceStore::Burst burst(*m_prefs);
        m_prefs->setDouble(QString::fromLatin1(kWidthKey), size.width());
        m_prefs->setDouble(QString::fromLatin1(kHeightKey), size.height());
        m_prefs->setDouble(QString::fromLatin1(kXKey), position.x());
        m_prefs->setDouble(QString::fromLatin1(kYKey), position.y());
    }
    Q_EMIT saved();
}

} // namespace velkaris
