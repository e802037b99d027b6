#pragma once

// The faint picture behind a topic card or the topic detail header: a picture
// attached to one of the topic's entries, or else the preview picture of a
// page one of its entries links to. It is always drawn in grey, faded, under a
// wash of the card's colour and a gradient of the surface, so it stays
// decoration behind the text.

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

namespace velkaris {

class MindboardCardBackground : public QWidget {
    Q_OBJECT
public:
    // Pictures are decoded this wide: a card is never wider, and a full-size
    // photo would cost its full memory for a faint background.
    static constexpr int kDecodeWidth = 720;
    // The page's preview address must come quickly or not at all.
    static constexpr std::chrono::milliseconds kMetadataLimit{5000};
    // A picture loaded straight from its address (the cache had no file for
    // it) gets as long as a download into the cache, and no longer.
    static constexpr std::chrono::milliseconds kDirectLoadLimit{10000};
    // Tests shorten it.
    static void setDirectLoadLimit(std::chrono::milliseconds limit);
    static constexpr double kWashOpacity = 0.04;

    struct Look {
        QColor primaryColor;
        QColor surfaceColor;
        double imageOpacity = 0.28;
        double topShade = 0.42;
        double bottomShade = 0.72;
        bool operator==(const Look&) const = default;
    };
    // The looks of a mind board card and of the topic detail header.
    static Look cardLook(const QColor& kindColor, const QColor& surface) {
        return {kindColor, surface, 0.28, 0.42, 0.72};
    }
    static Look detailHeaderLook(const QColor& primary, const QColor& surface) {
        return {primary, surface, 0.32, 0.28, 1.0};
    }

    explicit MindboardCardBackground(QWidget* parent = nullptr);

    // Sources as the mind board chooses them; the picture file wins. A change
    // of either (compared as texts) starts a new resolution.
    void setSources(const std::optional<QString>& imagePath, const std::optional<QString>& linkUrl);
    // Colours and shades only repaint.
    void setLook(const Look& look);
    const Look& look() const { return m_look; }

    const std::optional<QString>& resolvedImageUrl() const { return m_resolvedUrl; }
    const std::optional<QString>& cachedFile() const { return m_cachedFile; }
    // The grey picture being drawn (null: none).
    const QImage& picture() const { return m_picture; }
    int resolutionsStarted() const { return m_resolutions; }

    // Grey by the luminance weights of HDTV (0.2126, 0.7152, 0.0722), alpha kept.
    static QImage toGrey(const QImage& image);

Q_SIGNALS:
    // The resolution or the picture changed (tests, screenshots).
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startResolving();
    void loadPicture();
    void setResolved(std::optional<QString> url, std::optional<QString> file);

    std::optional<QString> m_imagePath;
    std::optional<QString> m_linkUrl;
    Look m_look;
    std::optional<QString> m_resolvedUrl;
    std::optional<QString> m_cachedFile;
    QImage m_picture;
    int m_resolutions = 0;
    // Results of an older resolution or picture load are dropped.
    quint64 m_generation = 0;
};

} // namespace velkaris
