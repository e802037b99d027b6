/*
 * Shows rich text at its full height and keeps that height in step with the text. fitHeight lays
 * the document out at the viewport's width and fixes the widget's height to the result; it runs
 * after each resize, whenever the document's layout reports a new size, and once from
 * documentReplaced. Link clicks pass through activateLink to the opener given at construction.
 */
#include "shared/widgets/auto_height_text_browser.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>

namespace velkaris {

AutoHeightTextBrowser::AutoHeightTextBrowser(OpenLink openLink, QWidget* parent)
    : QTextBrowser(parent), m_openLink(std::move(openLink)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The browser must not navigate by itself; anchorClicked is still emitted and leads to
    // activateLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Text on the page, not an input field: no field background, frame or
    // padding from the application's style sheet.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; border: none; padding: 0px; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt's default document margin would otherwise count towards the measured height.
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { activateLink(url.toString()); });
    documentReplaced();
}

// The signal belongs to the layout of the present document, so a new document needs this call
// again or its size changes go unnoticed.
void AutoHeightTextBrowser::documentReplaced() {
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF&) { fitHeight(); });
    fitHeight();
}

// Trimming is only for the test; the opener receives the target as it stands.
void AutoHeightTextBrowser::activateLink(const QString& target) {
    // An empty target does nothing; the opener decides what else it opens.
    if (target.trimmed().isEmpty() || !m_openLink)
        return;
    m_openLink(target);
}

int AutoHeightTextBrowser::heightForWidth(int width) const {
    QTextDocument* doc = document();
    const qreal saved = doc->textWidth();
    doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    doc->setTextWidth(saved);
    return height + contentsMargins().top() + contentsMargins().bottom();
}

QSize AutoHeightTextBrowser::sizeHint() const {
    return {QTextBrowser::sizeHint().width(), int(std::ceil(document()->size().height()))};
}

QSize AutoHeightTextBrowser::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void AutoHeightTextBrowser::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void AutoHeightTextBrowser::fitHeight() {
    document()->setTextWidth(viewport()->width());
    const int height =
        int(std::ceil(document()->size().height())) + contentsMargins().top() + contentsMargins().bottom();
    // A new fixed height causes another resizeEvent and so another fitHeight, which finds the
    // height settled and stops there. A document 40.2 units high without margins gives 41.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    // Hidden scroll bars still hold a position, so the text is put back to its top.
    verticalScrollBar()->setValue(0);
}

} // namespace velkaris
