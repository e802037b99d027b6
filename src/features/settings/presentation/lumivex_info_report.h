#pragma once

// The verification client's configuration report: the native library's
// place and presence, and per proof chain its masked endpoints, settings,
// method support or session error. It is computed when it is first shown
// and kept until a refresh (the failure view's button, or pulling the list
// down) discards it.

#include "core/di/async_notifier.h"
#include "core/di/provider_container.h"
#include "core/di/provider_watch.h"
#include "features/settings/domain/lumivex_info_snapshot.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velkaris {

class PullToRefresh;

class LumivexInfoReport : public QWidget {
    Q_OBJECT
public:
    explicit LumivexInfoReport(ProviderContainer& container, QWidget* parent = nullptr);

    // Discards the report and computes it again; completes when it is ready.
    QCoro::Task<> refresh();

    static QString methodTypeLabel(MethodType type);
    static QColor methodTypeColor(MethodType type);

    QWidget* loadingView() const { return m_loading; }
    QLabel* failureText() const { return m_failureText; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QWidget* reportContent() const { return m_content; }
    PullToRefresh* pull() const { return m_pull; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* buildReport(const LumivexInfoSnapshot& snapshot);

    ProviderContainer& m_container;
    ProviderWatch<AsyncNotifier<LumivexInfoSnapshot>>* m_watch = nullptr;
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QWidget* m_failure;
    QLabel* m_failureText;
    QPushButton* m_refreshButton;
    QScrollArea* m_scroll;
    PullToRefresh* m_pull;
    QWidget* m_content = nullptr;
};

} // namespace velkaris
