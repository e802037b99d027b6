#pragma once

// The developer's log viewer: the application and verification-client log
// buffers on a "Logs" tab (filtered, parsed into columns) and the
// verification client's diagnostics on a "Lumivex" tab, with copying and
// clearing in the title bar. Only reachable while developer mode is active.

#include "core/debug/dev_log_filter.h"
#include "core/di/provider_container.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace velkaris {

class AppBarTitle;
class DevLogsTab;
class LumivexDiagnosticsTab;

class DevLogScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLogsTab = 0;
    static constexpr int kLumivexTab = 1;

    explicit DevLogScreen(ProviderContainer& container, QWidget* parent = nullptr);

    DevLogFilter filter() const { return m_filter; }
    QTabBar* tabs() const { return m_tabs; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* clearButton() const { return m_clear; }
    DevLogsTab* logsTab() const { return m_logsTab; }
    LumivexDiagnosticsTab* lumivexTab() const { return m_lumivexTab; }
    // The short confirmation shown after copying.
    QLabel* copiedNotice() const { return m_notice; }

    // What "Copy all" puts on the clipboard on the current tab.
    QString copyText() const;
    void copyAll();
    void clearLogs();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setFilter(DevLogFilter filter);
    bool visibleListEmpty() const;
    void updateActions();
    void updateActionsSoon();
    void retranslate();
    void placeNotice();

    ProviderContainer& m_container;
    DevLogFilter m_filter = DevLogFilter::all;
    AppBarTitle* m_title;
    QToolButton* m_copy;
    QToolButton* m_clear;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    DevLogsTab* m_logsTab;
    LumivexDiagnosticsTab* m_lumivexTab;
    QLabel* m_notice;
    QTimer m_noticeTimer;
    bool m_actionsPending = false;
};

} // namespace velkaris
