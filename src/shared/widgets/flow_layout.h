#pragma once

// A layout that places its items in rows from left to right and starts a new
// row when the next item would not fit (tag chips, wrapping button rows).
// Rows can be packed toward the start or the end.

#include <QLayout>
#include <QList>

namespace velkaris {

class FlowLayout : public QLayout {
public:
    FlowLayout(double horizontalSpacing, double verticalSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // Aligns every row to the right edge instead of the left.
    void setAlignEnd(bool end) { m_alignEnd = end; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    double m_hSpace;
    double m_vSpace;
    bool m_alignEnd = false;
};

} // namespace velkaris
