#pragma once

// A preview of an entry's link: while the page is read, a small ring and the
// host; then the page's picture (when it names one that loads), the host, the
// title, the description and the full link. A click anywhere opens the link.

#include "core/share/url_metadata.h"
#include "shared/widgets/brand_link_line.h"

#include <QFrame>
#include <QImage>

#include <optional>

class QLabel;

namespace velkaris {

class ClampedTextLabel;
class ElidedLabel;
class ProgressRing;

class UrlPreviewCard : public QFrame {
    Q_OBJECT
public:
    // A picture box is 2.2 times as wide as it is high.
    static constexpr double kImageAspect = 2.2;

    explicit UrlPreviewCard(OpenLink openLink, QWidget* parent = nullptr);

    // A new link starts a new fetch; the same link keeps what the card has.
    void setLink(const QString& link);
    const QString& link() const { return m_link; }
    bool isLoading() const { return m_loading; }
    const std::optional<UrlMetadata>& metadata() const { return m_metadata; }
    bool hasImage() const;

    // The link's host, or the whole link when it has none.
    static QString hostLabelFor(const QString& link);

Q_SIGNALS:
    // The metadata arrived (or the picture did).
    void contentChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startLoading();
    void showLoaded();
    void applyLook();

    OpenLink m_openLink;
    QString m_link;
    bool m_loading = true;
    std::optional<UrlMetadata> m_metadata;
    quint64 m_generation = 0;
    bool m_applyingLook = false;

    QWidget* m_loadingRow;
    ProgressRing* m_ring;
    ElidedLabel* m_loadingHost;
    QWidget* m_loadedBox;
    class PreviewPicture* m_picture;
    ElidedLabel* m_host;
    ClampedTextLabel* m_title;
    ClampedTextLabel* m_description;
    ElidedLabel* m_linkText;
    QLabel* m_openIcon;
};

} // namespace velkaris
