/*
 * Builds the page frame: a bar on top and, below it, a document area that takes the remaining
 * height and holds one column layout. Derived pages fill that column through body() and swap
 * single widgets in place with replaceInBody().
 */
#include "settings_page.h"

#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/settings_document_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

SettingsPage::SettingsPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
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

    auto* content = new QWidget(this);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(24);
    m_document = new SettingsDocumentLayout({content}, this);
    column->addWidget(m_document, 1);
}

QString SettingsPage::title() const { return m_title->title(); }

void SettingsPage::setTitle(const QString& title) { m_title->setTitle(title); }

void SettingsPage::replaceInBody(QWidget* old, QWidget* replacement) {
    if (old) {
        const int at = m_body->indexOf(old);
        // Inserting pushes the old widget one place down: if it stood at 1, the new one takes 1
        // and the column keeps its order. If it is not in the column, the new one goes to the end.
        m_body->insertWidget(at < 0 ? m_body->count() : at, replacement);
        m_body->removeWidget(old);
        // Out of the layout it is still a child widget and would stay painted until the deferred
        // deletion.
        old->hide();
        old->deleteLater();
    } else {
        m_body->addWidget(replacement);
    }
}

void SettingsPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

} // namespace velkaris
