#pragma once

// One value of the entry view's developer section: the label in capitals
// above the value in monospace, with a copy mark. A click anywhere on the
// row puts the value on the clipboard and says so.

#include <QWidget>

class QLabel;

namespace velkaris {

class AutoHeightTextBrowser;

class EntryDevRow : public QWidget {
    Q_OBJECT
public:
    EntryDevRow(const QString& label, const QString& value, QWidget* parent = nullptr);
    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    // What a click does.
    void copy();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_label;
    QString m_value;
    QLabel* m_caption;
    AutoHeightTextBrowser* m_text;
    QLabel* m_icon;
};

} // namespace velkaris
