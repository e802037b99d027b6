#pragma once

// A section of the entry view that opens and closes: a header line with an
// optional icon, the title and a chevron; a click on the header shows or
// hides the section's content below it.

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class EntryCollapsibleTile : public QWidget {
    Q_OBJECT
public:
    // `iconName` may be empty (no icon).
    EntryCollapsibleTile(const QString& iconName, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    void toggle() { setExpanded(!m_expanded); }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QString m_iconName;
    bool m_expanded = false;
    QWidget* m_header;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_chevron;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
};

} // namespace velkaris
