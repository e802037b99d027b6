#pragma once

// The one notice banner: it slides in at the top of the window over every
// page, one notice at a time, and disappears by itself after 4 s. A new
// notice replaces the current one at once; notices are never queued.

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPropertyAnimation;
class QToolButton;

namespace velkaris {

// The root navigator's widget, through which the banner finds the window's
// top layer from any place, also without a widget at hand.
class NavigatorKey {
public:
    void attach(QWidget* navigator) { m_widget = navigator; }
    QWidget* currentWidget() const { return m_widget; }
    bool isMounted() const { return !m_widget.isNull(); }

private:
    QPointer<QWidget> m_widget;
};

class TopNoticeBanner;

class AppSnackBar {
public:
    static NavigatorKey navigatorKey;
    // How long a notice stays; changed only by tests.
    static std::chrono::milliseconds hideDelay;
    static constexpr std::chrono::milliseconds kDefaultHideDelay{4000};

    // Shows over the root navigator when it is mounted, else over the window
    // of `context`.
    static void show(QWidget* context, const QString& message, const std::optional<QString>& actionLabel = {},
                     std::function<void()> onAction = {});
    // Does nothing while there is no root navigator.
    static void showGlobal(const QString& message, const std::optional<QString>& actionLabel = {},
                           std::function<void()> onAction = {});

    static TopNoticeBanner* currentBanner();

    // Removes the current banner at once, without the slide-out.
    static void hideCurrent();

private:
    friend class TopNoticeBanner;
    static void present(QWidget* host, const QString& message, const std::optional<QString>& actionLabel,
                        std::function<void()> onAction);
    static void closeEntry(TopNoticeBanner* banner);
};

class TopNoticeBanner : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSlideDuration{280};
    static constexpr int kMargin = 12;
    // How far down a top bar's back action may end.
    static constexpr int kTopBarReach = 120;

    TopNoticeBanner(QWidget* host, const QString& message, const std::optional<QString>& actionLabel,
                    std::function<void()> onAction);

    QString message() const;
    QToolButton* actionButton() const { return m_action; }
    QToolButton* closeButton() const { return m_close; }
    bool isDismissing() const { return m_dismissing; }

    // Slides out, then closes; only the first call counts.
    void dismiss();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeIn(QWidget* host);
    QRect restingGeometry() const;
    // The lowest edge of a back action in the host's top bar; 0 without one.
    static int topBarBottom(const QWidget* host);

    QLabel* m_text;
    QToolButton* m_action = nullptr;
    QToolButton* m_close;
    QPropertyAnimation* m_slide;
    bool m_dismissing = false;
};

} // namespace velkaris
