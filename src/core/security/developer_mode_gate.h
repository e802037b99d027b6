#pragma once

// Shows a developer-only screen while developer mode is active and an empty
// page otherwise; a gate opened while developer mode is off sends the user to
// the settings page after its first frame.

#include <QPointer>
#include <QWidget>

namespace velkaris {

class AppRouter;
class DeveloperModeActiveNotifier;
class ProviderContainer;

class DeveloperModeGate : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFallbackLocation = "/settings";

    DeveloperModeGate(QWidget* screen, ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

    QWidget* screen() const { return m_screen; }
    bool showsScreen() const { return m_screen && m_screen->isVisibleTo(this); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    QPointer<QWidget> m_screen;
    std::shared_ptr<DeveloperModeActiveNotifier> m_active;
    QPointer<AppRouter> m_router;
    bool m_checkScheduled = false;
};

} // namespace velkaris
