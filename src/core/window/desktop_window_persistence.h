#pragma once

// Keeps the main window's size and position across runs: restores them from
// the preference store when the window first opens and writes them back 250 ms
// after the last resize or move, and at once when the window closes.

#include "core/settings/preference_store.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace velkaris {

class DesktopWindowPersistence : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWidthKey = "desktop_window_width";
    static constexpr const char* kHeightKey = "desktop_window_height";
    static constexpr const char* kXKey = "desktop_window_x";
    static constexpr const char* kYKey = "desktop_window_y";
    static constexpr QSize kDefaultSize{1200, 820};
    static constexpr QSize kMinimumSize{900, 620};
    // Smaller saved sizes come from a broken run and are not restored.
    static constexpr QSize kSmallestRestoredSize{400, 300};
    static constexpr std::chrono::milliseconds kSaveDelay{250};

    DesktopWindowPersistence(QWidget* window, std::shared_ptr<PreferenceStore> prefs, QObject* parent = nullptr);

    // Sizes the window, places it (the saved position when it still lies on a
    // screen, else centred), shows and focuses it, then follows its events.
    void restoreAndShow(const QColor& background);

    std::optional<QSize> readSavedSize() const;
    std::optional<QPoint> readSavedPosition() const;

    // Whether a stored size or coordinate is a number a window can take.
    static bool withinWindowRange(double value);
    // Whether a window of `size` at `position` would overlap an available screen area.
    static bool overlapsAvailableScreen(const QPoint& position, const QSize& size);

    void setSaveDelay(std::chrono::milliseconds delay) { m_saveDelay = delay; }
    bool hasPendingSave() const { return m_timer.isActive(); }

Q_SIGNALS:
    // After the four values went to the store, which writes its file in the background.
    void saved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleSave();
    void saveNow();

    QPointer<QWidget> m_window;
    std::shared_ptr<PreferenceStore> m_prefs;
    QTimer m_timer;
    std::chrono::milliseconds m_saveDelay = kSaveDelay;
    bool m_listening = false;
};

} // namespace velkaris
