#pragma once

// Read-only, selectable rich text that takes exactly the height its text
// needs at the width it gets (it lives inside a scrolling column and never
// scrolls itself). Link clicks go to the given opener; nothing is followed
// inside the view.

#include "shared/widgets/brand_link_line.h"

#include <QTextBrowser>

namespace velkaris {

class AutoHeightTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit AutoHeightTextBrowser(OpenLink openLink, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // What a click on a link with this target does (tests call it too).
    void activateLink(const QString& target);

    // The widget whose palette says which theme the text stands on: the
    // parent's, since this view's own is made transparent by its style sheet
    // (which would read as a dark theme).
    const QWidget* lookSource() const { return parentWidget() ? parentWidget() : this; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Called after the document was replaced.
    void documentReplaced();

private:
    void fitHeight();
    OpenLink m_openLink;
};

} // namespace velkaris
