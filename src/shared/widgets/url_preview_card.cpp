/*
 * Shows a link as a card that moves from a loading row to a box with the page's details. setLink
 * starts a coroutine that awaits the metadata, calls showLoaded, and then awaits the picture if
 * the metadata names one. A generation counter ties each coroutine to the link it was started for,
 * so late answers for an earlier link are dropped. applyLook handles fonts and colours separately
 * from loading and runs at construction and on palette changes.
 */
#include "shared/widgets/url_preview_card.h"

#include "core/share/url_metadata_service.h"
#include "shared/utils/network_image_loader.h"
#include "shared/widgets/clamped_text_label.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/markdown_content.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace velkaris {

// The page's picture, cropped to fill a box of the card's width.
class PreviewPicture : public QWidget {
public:
    explicit PreviewPicture(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Without this flag in the size policy, layouts would not ask for heightForWidth and the
        // box would lose its proportions.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setImage(QImage image) {
        m_image = std::move(image);
        // A null image hides the widget, so the card's layout gives it no room; this is also how
        // startLoading removes the previous picture.
        setVisible(!m_image.isNull());
        updateGeometry();
        update();
    }
    const QImage& image() const { return m_image; }
    bool hasHeightForWidth() const override { return true; }
    // The fraction is cut off: a width of 320 gives 320 / 2.2 = 145.45, so 145.
    int heightForWidth(int width) const override { return int(width / UrlPreviewCard::kImageAspect); }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        QPainterPath clip;
        clip.addRoundedRect(area, 8, 8);
        painter.setClipPath(clip);
        // The larger ratio fills the box in both directions and lets the rest overflow. A 640 by
        // 145 picture in a 320 by 145 box has ratios 0.5 and 1, so it is drawn at full size from x
        // = 160 - 320 = -160, and the clip cuts 160 from each side.
        const double scale = std::max(area.width() / m_image.width(), area.height() / m_image.height());
        const QSizeF size(m_image.width() * scale, m_image.height() * scale);
        painter.drawImage(QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                                 size.width(), size.height()),
                          m_image);
    }

private:
    QImage m_image;
};

UrlPreviewCard::UrlPreviewCard(OpenLink openLink, QWidget* parent)
    : QFrame(parent), m_openLink(std::move(openLink)) {
    // The style sheet in applyLook selects the card by this name; the two must stay the same.
    setObjectName(QStringLiteral("UrlPreviewCard"));
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    outer->setSpacing(0);

    m_loadingRow = new QWidget(this);
    auto* loadingLayout = new QHBoxLayout(m_loadingRow);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->setSpacing(8);
    m_ring = new ProgressRing(14, 2, m_loadingRow);
    m_loadingHost = new ElidedLabel(QString(), m_loadingRow);
    loadingLayout->addWidget(m_ring);
    loadingLayout->addWidget(m_loadingHost, 1);
    outer->addWidget(m_loadingRow);

    m_loadedBox = new QWidget(this);
    auto* loaded = new QVBoxLayout(m_loadedBox);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(4);
    m_picture = new PreviewPicture(m_loadedBox);
    m_picture->setVisible(false);
    loaded->addWidget(m_picture);
    loaded->addSpacing(4);
    m_host = new ElidedLabel(QString(), m_loadedBox);
    m_title = new ClampedTextLabel(2, m_loadedBox);
    m_description = new ClampedTextLabel(3, m_loadedBox);
    loaded->addWidget(m_host);
    loaded->addWidget(m_title);
    loaded->addWidget(m_description);
    auto* linkRow = new QHBoxLayout();
    linkRow->setSpacing(6);
    m_linkText = new ElidedLabel(QString(), m_loadedBox);
    m_openIcon = new QLabel(m_loadedBox);
    linkRow->addWidget(m_linkText, 1);
    linkRow->addWidget(m_openIcon);
    loaded->addLayout(linkRow);
    outer->addWidget(m_loadedBox);
    m_loadedBox->setVisible(false);

    // Clicks on the labels and the picture fall through to the card, whose mouseReleaseEvent opens
    // the link. This covers the children that exist now; a child added later needs the attribute
    // set on its own.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // applyLook uses the child widgets without checking them, so it has to follow their creation.
    applyLook();
}

// A link written without a scheme parses as a path and has no host, so it comes back whole and
// untrimmed.
QString UrlPreviewCard::hostLabelFor(const QString& link) {
    const QUrl url(link.trimmed());
    return url.isValid() && !url.host().isEmpty() ? url.host() : link;
}

bool UrlPreviewCard::hasImage() const {
    return !m_picture->image().isNull();
}

void UrlPreviewCard::setLink(const QString& link) {
    // The generation is 0 until the first load, so a first call goes through even when its link
    // equals the initial empty m_link.
    if (link == m_link && m_generation > 0)
        return;
    m_link = link;
    startLoading();
}

void UrlPreviewCard::startLoading() {
    // Each load takes a new number. If link A starts as 1 and link B as 2, A's answer finds 2 in
    // m_generation and is thrown away.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_metadata.reset();
    m_picture->setImage(QImage());
    m_loadingHost->setFullText(hostLabelFor(m_link));
    m_loadingRow->setVisible(true);
    m_loadedBox->setVisible(false);

    // The lambda captures nothing and takes everything by value: parameters are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone once
    // startLoading returns. The QPointer turns null if the card is deleted during a wait.
    auto run = [](QPointer<UrlPreviewCard> self, quint64 generation, QString link) -> QCoro::Task<> {
        std::optional<UrlMetadata> metadata = co_await UrlMetadataService::fetch(link);
        // The pointer is tested first, since reading the generation of a deleted card would be
        // invalid. The same test is needed after each co_await.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_metadata = std::move(metadata);
        // Cleared before showLoaded, whose signal lets listeners read isLoading and metadata.
        self->m_loading = false;
        self->showLoaded();
        // The picture as the page wrote it: a relative address does not load.
        if (self->m_metadata && self->m_metadata->imageUrl) {
            const QUrl imageUrl(*self->m_metadata->imageUrl);
            const int width =
                MarkdownContent::markdownImageCacheWidth(self->window()->width(), self->devicePixelRatioF());
            QImage image = co_await NetworkImageLoader::load(imageUrl, width);
            // A null image leaves the card as showLoaded left it, without a picture and without a
            // second signal.
            if (!self || self->m_generation != generation || image.isNull())
                co_return;
            self->m_picture->setImage(std::move(image));
            // The picture adds to the card's height after the text is already shown, so listeners
            // are told again.
            Q_EMIT self->contentChanged();
        }
    };
    // The task is not kept: dropping it does not stop the coroutine, which runs on and ends by
    // itself.
    [[maybe_unused]] auto task = run(QPointer<UrlPreviewCard>(this), generation, m_link);
}

void UrlPreviewCard::showLoaded() {
    m_loadingRow->setVisible(false);
    m_loadedBox->setVisible(true);
    m_host->setFullText(hostLabelFor(m_link));
    // Without metadata the card still shows the host and the full link; the title and description
    // labels are hidden so that they leave no gap.
    const std::optional<QString> title = m_metadata ? m_metadata->title : std::nullopt;
    m_title->setText(title.value_or(QString()));
    m_title->setVisible(title.has_value());
    const QString description = m_metadata ? m_metadata->description.value_or(QString()) : QString();
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
    m_linkText->setFullText(m_link);
    Q_EMIT contentChanged();
}

void UrlPreviewCard::applyLook() {
    // Setting the style sheet changes the palette, which calls this again.
    if (m_applyingLook)
        return;
    // Must be cleared again at the end, or later palette changes would be ignored.
    m_applyingLook = true;
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // Starts from the card's own font, so the family is kept and just size, weight and, when not
    // zero, letter spacing change.
    const auto sized = [this](int pixels, QFont::Weight weight, double spacing = 0) {
        QFont f = font();
        f.setPixelSize(pixels);
        f.setWeight(weight);
        if (spacing != 0)
            f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        return f;
    };
    m_loadingHost->setFont(sized(12, QFont::Normal));
    m_ring->setColor(scheme.primary);
    m_host->setFont(sized(10, QFont::DemiBold, 0.3));
    // Works on a copy of the label's palette so that its other colours stay as they are.
    QPalette hostPalette = m_host->palette();
    hostPalette.setColor(QPalette::WindowText, scheme.primary);
    m_host->setPalette(hostPalette);
    m_title->setFont(sized(14, QFont::DemiBold));
    m_description->setFont(sized(12, QFont::Normal));
    m_description->setColor(scheme.onSurfaceVariant());
    m_linkText->setFont(sized(10, QFont::Normal));
    QPalette linkPalette = m_linkText->palette();
    linkPalette.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_linkText->setPalette(linkPalette);
    m_openIcon->setPixmap(
        FontIcon::pixmap(u"open_in_new", 12, scheme.onSurfaceVariant(), devicePixelRatioF()));
    const QColor background = blendColors(scheme.surface, scheme.highestContainerOrSurface(), 0.6);
    // The name selector keeps the border and background off the child widgets. HexArgb writes the
    // alpha too, so a translucent colour survives the trip through text.
    setStyleSheet(
        QStringLiteral("#UrlPreviewCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(background.name(QColor::HexArgb), scheme.outlineVariant().name(QColor::HexArgb)));
    m_applyingLook = false;
}

void UrlPreviewCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // Works during loading as well, since the link is known before its metadata. An empty callback
    // makes the click do nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_openLink) {
        m_openLink(m_link);
    }
}

void UrlPreviewCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

} // namespace velkaris
