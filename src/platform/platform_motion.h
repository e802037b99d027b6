#pragma once

// Whether the desktop asks applications for no animations (an accessibility
// setting), behind an interface so tests choose it.

#include "core/di/provider_container.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;

namespace velkaris {

class PlatformMotion : public QObject {
    Q_OBJECT
public:
    virtual bool animationsOff() const = 0;

Q_SIGNALS:
    void changed();
};

// Asks the desktop portal's settings: "org.freedesktop.appearance"
// "reduced-motion" (1 asks for less motion) where the portal has it, else the
// desktop's own "enable-animations" switch that the portal passes on. Without
// a portal, or while it has not answered, animations stay on. The question is
// asked without blocking; an answer that differs emits `changed`.
class DesktopPlatformMotion : public PlatformMotion {
    Q_OBJECT
public:
    static constexpr const char* kAppearance = "org.freedesktop.appearance";
    static constexpr const char* kReducedMotion = "reduced-motion";
    static constexpr const char* kInterface = "org.gnome.desktop.interface";
    static constexpr const char* kEnableAnimations = "enable-animations";

    explicit DesktopPlatformMotion(QDBusConnection bus = QDBusConnection::sessionBus());
    bool animationsOff() const override;

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void ask(QDBusConnection& bus, const char* group, const char* key);
    void take(const QString& group, const QString& key, const QVariant& value);

    std::optional<bool> m_reduced;
    std::optional<bool> m_animationsEnabled;
};

// A fixed answer (tests).
class FixedPlatformMotion : public PlatformMotion {
    Q_OBJECT
public:
    explicit FixedPlatformMotion(bool off = false) : m_off(off) {}
    bool animationsOff() const override { return m_off; }
    void setAnimationsOff(bool off) {
        if (off == m_off)
            return;
        m_off = off;
        Q_EMIT changed();
    }

private:
    bool m_off;
};

inline const Provider<PlatformMotion> platformMotionProvider{
    "platformMotionProvider",
    [](Ref&) -> std::shared_ptr<PlatformMotion> { return std::make_shared<DesktopPlatformMotion>(); }};

} // namespace velkaris
