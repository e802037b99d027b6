#pragma once

// A JSON text (a system entry's content, an entry's metadata) as selectable
// monospace text on a full-width rounded block. The compact form uses the
// small text size and less inner margin.

#include <QFrame>

namespace velkaris {

class AutoHeightTextBrowser;

class EntryJsonContentBlock : public QFrame {
    Q_OBJECT
public:
    EntryJsonContentBlock(bool compact, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    bool isCompact() const { return m_compact; }
    AutoHeightTextBrowser* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    bool m_compact;
    QString m_text;
    AutoHeightTextBrowser* m_view;
};

} // namespace velkaris
