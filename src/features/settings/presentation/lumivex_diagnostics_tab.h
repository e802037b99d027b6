#pragma once

// The "Lumivex" tab of the developer log: the live verification log above
// (two fifths of the height) and the client's configuration report below
// (three fifths).

#include "core/di/provider_container.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace velkaris {

class DevLogList;
class LumivexInfoReport;

class LumivexDiagnosticsTab : public QWidget {
    Q_OBJECT
public:
    explicit LumivexDiagnosticsTab(ProviderContainer& container, QWidget* parent = nullptr);

    DevLogList* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    LumivexInfoReport* report() const { return m_report; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshLog();
    void retranslate();

    QLabel* m_title;
    QStackedWidget* m_stack;
    QLabel* m_empty;
    DevLogList* m_list;
    QWidget* m_divider;
    LumivexInfoReport* m_report;
    bool m_refreshPending = false;
};

} // namespace velkaris
