#pragma once

// An entry's markdown body, rendered: selectable text in the entry view's
// styles that takes only the height it needs. Links open through the link
// opener; web pictures load in the background and local files are read off
// the interface thread, both decoded no wider than the window needs; any other
// picture address shows its "[Image unavailable: …]" text at once.

#include "shared/widgets/auto_height_text_browser.h"
#include "shared/widgets/markdown_document_builder.h"

#include <QFont>
#include <QString>

namespace velkaris {

class MarkdownContent : public AutoHeightTextBrowser {
    Q_OBJECT
public:
    explicit MarkdownContent(OpenLink openLink, QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown, const QFont& baseFont);
    const QString& markdown() const { return m_markdown; }

    // Pictures are decoded at 1.5 times the window's physical width, at least
    // 256 and at most 1200 pixels.
    static int markdownImageCacheWidth(double logicalWidth, double devicePixelRatio);
    // The same for the window this widget is in.
    int markdownImageCacheWidth() const;

    // Pictures still loading.
    int pendingImages() const { return m_pending; }

Q_SIGNALS:
    // Every picture has been drawn or replaced by its text.
    void imagesSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ShownImage {
        QTextCursor placeholder;
        QString resourceName;
        QSizeF naturalSize; // logical pixels
    };
    void rebuild();
    void loadImages(std::vector<MarkdownImageRequest> requests);
    void showImage(ShownImage image);
    void fitImages();
    void imageDone();

    QString m_markdown;
    QFont m_base;
    quint64 m_generation = 0;
    int m_pending = 0;
    std::vector<ShownImage> m_shown;
};

} // namespace velkaris
