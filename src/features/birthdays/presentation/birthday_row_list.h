#pragma once

// The rows of the birthday list, painted as one widget so a long list is
// rebuilt and scrolled without a widget per row. Each row: the name (cut
// with an ellipsis) with its group in a small outlined box, then on the
// right the short summary of a dated birthday (emphasised on the day
// itself) or, for a name without a date, a pencil whose tooltip says how to
// add one; a chevron and a thin divider. A click opens the row's entry.

#include "features/birthdays/domain/birthday_view.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace velkaris {

class BirthdayRowList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;

    explicit BirthdayRowList(QWidget* parent = nullptr);

    void setRows(std::vector<BirthdayView> rows);
    const std::vector<BirthdayView>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    // "12:0": the entry's id and the birthday's place in it.
    static QString rowKey(const BirthdayView& view);
    // The texts a row shows, for tests and the accessibility name.
    QString nameText(int row) const;
    QString metaText(int row) const;
    QRect rowRect(int row) const;
    // The pencil of an undated row (empty for a dated one).
    QRect hintRect(int row) const;
    int currentRow() const { return m_current; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void rowActivated(const BirthdayView& view);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Up and down move through the rows, Enter or Space opens one.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int rowAt(const QPoint& pos) const;

    std::vector<BirthdayView> m_rows;
    // Each row's summary, made when the row is first drawn: a long list is
    // rebuilt without formatting dates nobody sees.
    mutable std::vector<std::optional<QString>> m_meta;
    int m_hover = -1;
    int m_pressed = -1;
    // The row the keyboard is on.
    int m_current = -1;
};

} // namespace velkaris
