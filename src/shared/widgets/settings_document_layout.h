#pragma once

// The page of the document-like settings screens (help, privacy, about): a
// scrolling column at most 720 points wide, centred at the top, with wide
// margins in a wide window and narrow ones otherwise.

#include <QList>
#include <QMargins>
#include <QScrollArea>

class QVBoxLayout;

namespace velkaris {

class SettingsDocumentLayout : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 720;
    static constexpr int kWideWindow = 840;

    explicit SettingsDocumentLayout(QList<QWidget*> children, QWidget* parent = nullptr);

    static QMargins marginsFor(int windowWidth);
    QMargins currentMargins() const;
    QWidget* column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();

    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QVBoxLayout* m_pageLayout;
};

} // namespace velkaris
