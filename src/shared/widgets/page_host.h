#pragma once

// A widget that shows the page it is given, filling itself with it; the base
// of the hosts the root view wraps around every page.

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace velkaris {

class PageHost : public QWidget {
    Q_OBJECT
public:
    explicit PageHost(QWidget* page, QWidget* parent = nullptr) : QWidget(parent), m_page(page) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (page) layout->addWidget(page);
    }
    QWidget* page() const { return m_page; }

private:
    QPointer<QWidget> m_page;
};

} // namespace velkaris
