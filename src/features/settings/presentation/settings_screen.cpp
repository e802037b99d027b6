// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "settings_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "features/email/data/email_import_providers.h"
#include "security_administration_section.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_document_layout.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto* body = new QWidget(this);
    m_sections = new QVBoxLayout(body);
    m_sections->setContentsMargins(0, 8, 0, 24);
    m_sections->setSpacing(24);
    auto* document = new SettingsDocumentLayout({body}, this);
    document->setObjectName(QStringLiteral("settingsScroll"));
    column->addWidget(document, 1);

    watchProvider(container, emailImportEnabledProvider, this, [this] { rebuild(); });
    watchProvider(container, pendingEmailCountProvider, this, [this] { rebuild(); });
    watchProvider(container, developerModeActiveProvider, this, [this] { rebuild(); });
    rebuild();
    m_security = new SecurityAdministrationSection(container, body);
    m_sections->insertWidget(m_sections->indexOf(m_extended) + (m_development ? 2 : 1), m_security);
}

QCheckBox* SettingsScreen::backupReminderSwitch() const { return m_security->backupReminderSwitch(); }

QString SettingsScreen::emailConfigurationSubtitle() const {
    return m_emailConfig ? m_emailConfig->subtitleLabel()->text() : QString();
}

void SettingsScreen::rebuild() {
    const bool enabled = m_container.read(emailImportEnabledProvider)->state();
    const int waiting = m_container.read(pendingEmailCountProvider)->state();
    m_title->setTitle(tr("Settings"));

    auto* emailSwitch = new QCheckBox;
    emailSwitch->setObjectName(QStringLiteral("settingsEmailImportSwitch"));
    emailSwitch->setChecked(enabled);
    connect(emailSwitch, &QCheckBox::toggled, this, [this](bool on) {
        auto notifier = m_container.read(emailImportEnabledProvider);
        if (notifier->state() != on) {
            [[maybe_unused]] auto task = notifier->setEnabled(on);
        }
    });
    QList<QWidget*> rows;
    SettingsNavigationTile::Config emailRow;
    emailRow.icon = QStringLiteral("mail");
    emailRow.title = tr("Email import");
    emailRow.subtitle = tr("Forward emails into entries via IMAP (read-only)");
    emailRow.trailing = emailSwitch;
    emailRow.onTap = [emailSwitch] { emailSwitch->toggle(); };
    rows << new SettingsNavigationTile(emailRow);

    SettingsNavigationTile* config = nullptr;
    if (enabled) {
        SettingsNavigationTile::Config configRow;
        // No icon: its space keeps the texts under the switch row's texts.
        configRow.leading = new QWidget;
        configRow.title = tr("Configuration");
        configRow.subtitle = waiting < 1 ? tr("Configure IMAP account and whitelist")
                                         : tr("%1 email(s) waiting for import").arg(waiting);
        configRow.onTap = [this] { m_container.read(appRouterProvider)->push(QStringLiteral("/settings/email")); };
        config = new SettingsNavigationTile(configRow);
        config->setObjectName(QStringLiteral("settingsEmailConfiguration"));
        auto* indented = new QWidget;
        auto* indent = new QHBoxLayout(indented);
        indent->setContentsMargins(kSubRowIndent, 0, 0, 0);
        indent->addWidget(config);
        rows << indented;
    }
    auto* section = new SettingsCategorySection(tr("Extended features"), rows);
    if (m_extended) {
        // The layout hands back the old widget's item, and with it its ownership.
        delete m_sections->replaceWidget(m_extended, section);
        m_extended->deleteLater();
    } else {
        m_sections->addWidget(section);
        m_sections->addStretch(1);
    }
    m_extended = section;

    QWidget* development = nullptr;
    if (m_container.read(developerModeActiveProvider)->state()) {
        SettingsNavigationTile::Config analyzeRow;
        analyzeRow.icon = QStringLiteral("analytics");
        analyzeRow.title = tr("Analyze backup");
        analyzeRow.subtitle = tr("Inspect .tarvo contents without importing (developer mode)");
        analyzeRow.onTap = [this] { m_container.read(appRouterProvider)->push(QStringLiteral("/settings/backup-analyze")); };
        m_analyzeBackup = new SettingsNavigationTile(analyzeRow);
        m_analyzeBackup->setObjectName(QStringLiteral("settingsAnalyzeBackup"));
        development = new SettingsCategorySection(tr("Development"), {m_analyzeBackup});
    } else {
        m_analyzeBackup = nullptr;
    }
    if (m_development) {
        m_sections->removeWidget(m_development);
        m_development->hide();
        m_development->deleteLater();
    }
    if (development)
        m_sections->insertWidget(m_sections->indexOf(m_extended) + 1, development);
    m_development = development;
    m_emailSwitch = emailSwitch;
    m_emailConfig = config;
}

void SettingsScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

void SettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

namespace settings_screen_detail {
const ScreenRegistry::Registration kSettingsRoute{
    "settings", [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new SettingsScreen(container); }};
} // namespace settings_screen_detail

} // namespace velkaris
