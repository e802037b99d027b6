#pragma once

// A one-line notice at the top of the entry view's body: an icon and a
// wrapped text on a rounded, tinted card (the edited-copy and proven-snapshot
// notices).

#include <QFrame>

class QLabel;

namespace velkaris {

class EntryViewBanner : public QFrame {
    Q_OBJECT
public:
    EntryViewBanner(const QString& iconName, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_iconName;
    QLabel* m_icon;
    QLabel* m_text;
};

} // namespace velkaris
