#pragma once

// The developer's page of repair and seeding tools: entry normalisation,
// duplicate review, revision compaction, demo data, attachment clean-up,
// image optimisation and a link to proof verification.

#include "core/di/provider_container.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;

class MaintenanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceScreen(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    ProviderContainer& m_container;
    AppBarTitle* m_title;
    QLabel* m_intro;
    QVBoxLayout* m_sections;
    QList<QWidget*> m_built;
};

} // namespace velkaris
