#pragma once

// A single choice of a few icon-only segments side by side: exactly one is
// selected (shown filled, without a check mark), and choosing another hands
// its index to the action. Choosing the selected one does nothing.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QToolButton;

namespace velkaris {

class SegmentedIconChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString icon;
        QString tooltip;
    };

    SegmentedIconChoice(QList<Segment> segments, int selected, std::function<void(int)> onChosen,
                        QWidget* parent = nullptr);

    int selected() const { return m_selected; }
    QToolButton* segment(int index) const;
    int count() const { return int(m_buttons.size()); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QList<Segment> m_segments;
    QList<QToolButton*> m_buttons;
    QButtonGroup* m_group;
    int m_selected;
    std::function<void(int)> m_onChosen;
};

} // namespace velkaris
