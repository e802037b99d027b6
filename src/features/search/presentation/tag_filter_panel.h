#pragma once

// The search screen's tag picker: a collapsible section titled "Tags" with
// the number selected, a list of at most 220 of height with one checkbox per
// tag, and "Clear selection" while something is selected. Without any tags
// it takes no space. It holds no selection of its own: every change goes to
// the change action as a new selection.

#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class TagFilterPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxListHeight = 220;
    using OnChanged = std::function<void(const QStringList& selection)>;

    explicit TagFilterPanel(OnChanged onChanged, QWidget* parent = nullptr);

    // The tags to offer, in order, and the selected ones (in selection order).
    void setData(const QStringList& available, const QStringList& selection);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString subtitleText() const;
    QCheckBox* checkBoxFor(const QString& tag) const;
    QPushButton* clearButton() const { return m_clear; }
    QWidget* header() const { return m_header; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    void retranslate();
    void toggled(const QString& tag, bool on);

    OnChanged m_onChanged;
    QStringList m_available;
    QStringList m_selection;
    bool m_expanded = false;
    QWidget* m_header;
    QLabel* m_title;
    QLabel* m_subtitle;
    QToolButton* m_arrow;
    QWidget* m_body;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QPushButton* m_clear;
};

} // namespace velkaris
