// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "lumivex_diagnostics_tab.h"

#include "core/debug/app_log_buffer.h"
#include "dev_log_list.h"
#include "lumivex_info_report.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

// Stacks a live log panel over a configuration report and keeps the log in step with the shared
// Lumivex buffer. A change in the buffer only schedules refreshLog(), which copies all entries and
// picks either the list or the empty notice. Texts and theme colours are set apart from the layout
// in retranslate(), so a language or palette change can repeat them without building widgets anew.
// The report below looks after itself and shares nothing with the log but the container widget.
LumivexDiagnosticsTab::LumivexDiagnosticsTab(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lumivexDiagnosticsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* logPanel = new QWidget(this);
    auto* logColumn = new QVBoxLayout(logPanel);
    logColumn->setContentsMargins(0, 8, 0, 0);
    logColumn->setSpacing(4);
    m_title = new QLabel(logPanel);
    m_title->setObjectName(QStringLiteral("lumivexLogTitle"));
    m_title->setContentsMargins(12, 0, 12, 0);
    logColumn->addWidget(m_title);
    m_stack = new QStackedWidget(logPanel);
    m_empty = new QLabel(m_stack);
    m_empty->setObjectName(QStringLiteral("lumivexLogEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_stack->addWidget(m_empty);
    m_list = new DevLogList(m_stack);
    m_list->setObjectName(QStringLiteral("lumivexLogList"));
    m_stack->addWidget(m_list);
    logColumn->addWidget(m_stack, 1);
    column->addWidget(logPanel, 2);

    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("lumivexDivider"));
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_divider);

    m_report = new LumivexInfoReport(container, this);
    column->addWidget(m_report, 3);

    connect(&AppLogBuffer::lumivex(), &AppLogBuffer::changed, this, [this] {
        // A burst of lines rebuilds the panel once, on the next turn of the loop.
        if (m_refreshPending) return;
        // Stays set until refreshLog() runs: if 50 lines arrive in one turn, the first starts the
        // timer and the other 49 return early.
        m_refreshPending = true;
        QTimer::singleShot(0, this, [this] { refreshLog(); });
    });
    retranslate();
    refreshLog();
}

void LumivexDiagnosticsTab::refreshLog() {
    // Cleared first, so that a line arriving from here on schedules a new refresh.
    m_refreshPending = false;
    std::vector<AppLogEntry> lines = AppLogBuffer::lumivex().entries();
    // Must come before the move below, which leaves the vector without dependable contents.
    m_stack->setCurrentWidget(lines.empty() ? static_cast<QWidget*>(m_empty) : m_list);
    m_list->setEntries(std::move(lines), DevLogFilter::lumivex);
}

void LumivexDiagnosticsTab::retranslate() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_title->setText(tr("Lumivex log"));
    m_title->setFont(kitFont(KitTextRole::titleMedium, font()));
    m_empty->setText(tr("No Lumivex traffic yet."));
    // The colour is written into the style sheet as a fixed value and does not follow the palette,
    // hence the repeat on PaletteChange.
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(scheme.outlineVariant().name()));
}

void LumivexDiagnosticsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

} // namespace velkaris
