// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "word_cloud_canvas.h"

#include "core/debug/velkaris_log.h"
#include "core/files/app_directories.h"
#include "core/files/share_out_folder.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/wordcloud/domain/word_cloud_entry_matcher.h"
#include "features/wordcloud/domain/word_cloud_image_name.h"
#include "features/wordcloud/presentation/word_cloud_painter.h"
#include "platform/share_sheet.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/kit_theme.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent>

#include <stdexcept>

namespace velkaris {

namespace word_cloud_canvas_detail {

// Encodes and writes on a worker; returns the failure's text, empty on
// success. The encoding of a large cloud at pixel ratio 2 takes longer than
// a frame, so it stays off the interface thread.
QString writeCloudPng(const QImage& image, const QString& path) {
    // The picture is encoded into memory first, so an encoding that yields no bytes is reported
    // before the target file is created or cut to zero length.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (bytes.isEmpty())
        return QStringLiteral("png encode failed");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    // QFile buffers its writes, so a full disk may show up first in the flush; testing it here
    // turns that into an error text instead of a reported success.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    file.close();
    return QString();
}

} // namespace word_cloud_canvas_detail

WordCloudCanvas::WordCloudCanvas(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("wordCloudCanvas"));
    m_controller.setStartValue(0.0);
    m_controller.setEndValue(1.0);
    m_controller.setDuration(WordCloudPainter::kEntranceMs);
    // The clock runs evenly because the painter bends time separately for each word; an easing
    // here would come on top of its fade and grow curves.
    m_controller.setEasingCurve(QEasingCurve::Linear);
    connect(&m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed || m_pressMoved || m_saving)
            return;
        // The press is used up: its release is no tap.
        m_pressed = false;
        // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
        // after its task object is gone.
        saveWordCloudImage();
    });
    scheduleLayoutWarmup();
}

// Joins words and weights in list order, so TEE with weight 3 and CAFE with weight 1 give
// "TEE:3|CAFE:1". The same items in another order count as a change.
QString WordCloudCanvas::signature(const QList<WordFrequency>& items) {
    QStringList parts;
    parts.reserve(items.size());
    for (const WordFrequency& item : items)
        parts.push_back(item.word + QLatin1Char(':') + QString::number(item.weight));
    return parts.join(QLatin1Char('|'));
}

// The colour mode belongs to the key because the layout stores a colour in each placed word; a new
// mode therefore needs a new layout, not just a repaint.
QString WordCloudCanvas::layoutSignature(const QList<WordFrequency>& items, WordCloudColorMode mode) {
    return signature(items) + QLatin1Char('|') + WordCloudColorModes::name(mode);
}

void WordCloudCanvas::setInputs(Inputs inputs) {
    // This has to be compared before the move below replaces the old inputs. Entries and the
    // unlock flag are left out: they matter to taps, not to where the words stand.
    const bool itemsChanged =
        signature(inputs.words) != signature(m_inputs.words) || inputs.colorMode != m_inputs.colorMode;
    const bool activated = inputs.isActive && !m_inputs.isActive;
    m_inputs = std::move(inputs);
    if (itemsChanged)
        invalidateLayoutCache();
    // Just the step from inactive to active counts. The cloud is laid out at once by the call
    // below, and the warm-up repeats it two event-loop turns later.
    if (activated) {
        invalidateLayoutCache();
        scheduleLayoutWarmup();
    }
    updateLayout(size());
    update();
}

// A size of zero can't match a later request, since updateLayout turns away sizes that aren't
// positive. The placed words stay until the next layout replaces them, so a repaint or resize has
// to follow.
void WordCloudCanvas::invalidateLayoutCache() {
    m_layoutSize = QSizeF(0, 0);
    m_layoutKey.clear();
}

void WordCloudCanvas::scheduleLayoutWarmup(int remaining) {
    // Counted in event-loop turns: two turns after the call the cloud is laid
    // out afresh (with the window's final size) and its entrance replays.
    QPointer<WordCloudCanvas> self(this);
    // With the default of 2, the first turn schedules another round with 1, and the second turn
    // clears the cache and asks for a repaint. The layout itself then happens in paintEvent.
    QTimer::singleShot(0, this, [self, remaining] {
        if (!self)
            return;
        if (remaining <= 1) {
            self->invalidateLayoutCache();
            self->update();
            return;
        }
        self->scheduleLayoutWarmup(remaining - 1);
    });
}

void WordCloudCanvas::noteWindowSize() {
    // Fonts and spiral follow the window's width, not the canvas's: every
    // change of the window size lays the cloud out again.
    const QSize windowSize = window()->size();
    // The first call has nothing to compare with and just records the size, so it leaves the cache
    // alone.
    if (m_lastWindowSize && *m_lastWindowSize != windowSize)
        invalidateLayoutCache();
    m_lastWindowSize = windowSize;
}

// Does nothing when size and key match the last layout, which makes it cheap enough to call from
// each paint. With no words it returns early and keeps the old placement, so painting, hit testing
// and saving check the word list themselves.
void WordCloudCanvas::updateLayout(QSizeF size) {
    if (!(size.width() > 0) || !(size.height() > 0) || m_inputs.words.isEmpty())
        return;
    const QString key = layoutSignature(m_inputs.words, m_inputs.colorMode);
    if (size == m_layoutSize && key == m_layoutKey)
        return;
    m_layoutSize = size;
    m_layoutKey = key;
    // The window's width is not part of the cache key. That is why noteWindowSize must run before
    // this method wherever the window may have changed.
    const bool wide = window()->width() >= WordCloudLayout::kWideWindow;
    m_placed = WordCloudLayout::compute(m_inputs.words, m_inputs.colorMode, size, wide);
    m_texts = WordCloudPainter::layoutTexts(m_placed);
    // A new layout can hold as many words as the old one, and paintEvent compares just the count
    // and the pixel ratio. Without clearing, it could go on showing the old sprites.
    m_sprites.clear();
    ++m_layoutCount;
    restartEntrance();
}

void WordCloudCanvas::restartEntrance() {
    // The new layout is not shown at the old entrance value even for a frame.
    m_controller.stop();
    m_progress = 0;
    QPointer<WordCloudCanvas> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->m_saving)
            return;
        // Several layouts in one turn queue several restarts. Starting a running animation has no
        // effect, so it is stopped first and the entrance begins again from zero.
        self->m_controller.stop();
        self->m_controller.start();
    });
}

void WordCloudCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    noteWindowSize();
    updateLayout(size());
}

// The empty text is translated and the surface colour is looked up while painting, so a repaint is
// enough for both changes and the layout is kept.
void WordCloudCanvas::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        update();
}

QString WordCloudCanvas::emptyText() const {
    return tr("Tap \"New\" or share content from another app to Velkaris.");
}

void WordCloudCanvas::paintEvent(QPaintEvent*) {
    // The order matters: a changed window size clears the cache first, and updateLayout then
    // computes the layout this same paint shows.
    noteWindowSize();
    updateLayout(size());
    QPainter painter(this);
    painter.fillRect(rect(), KitColorScheme::of(this).surface);
    if (m_inputs.words.isEmpty()) {
        paintEmpty(painter);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Sprites are made lazily, on the first paint after a layout, and again when the widget moves
    // to a screen with another pixel ratio.
    if (m_sprites.size() != m_placed.size() || m_spriteRatio != ratio) {
        m_sprites = WordCloudPainter::renderSprites(m_placed, m_texts, ratio);
        m_spriteRatio = ratio;
    }
    WordCloudPainter::paintSprites(painter, m_placed, m_sprites, ratio, m_progress);
}

void WordCloudCanvas::paintEmpty(QPainter& painter) {
    const auto& scheme = KitColorScheme::of(this);
    constexpr int kLogo = 72;
    const QFont font = kitFont(KitTextRole::bodySmall, this->font());
    // Leaves 16 pixels on each side up to a width of 420: a canvas 400 wide gives 368, one 600
    // wide gives 420. Below 32 the width is held at 0 instead of going negative.
    const int textWidth = std::max(0, std::min(width() - 32, 420));
    const QRect textBox = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, 10000),
                                                          Qt::AlignHCenter | Qt::TextWordWrap, emptyText());
    // The message sits a little below the middle, the logo above it.
    const int textTop = height() / 2 + 12;
    // In a canvas 600 high the text starts at 312 and the logo covers 228 to 300, so it ends at
    // the middle with a gap of 12 above the text.
    const QRect logoRect((width() - kLogo) / 2, textTop - 12 - kLogo, kLogo, kLogo);
    const qreal ratio = devicePixelRatioF();
    QPixmap logo(QString::fromLatin1(AppLogo::kResource));
    if (!logo.isNull()) {
        logo = logo.scaled(QSize(kLogo, kLogo) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        const QSizeF shown = logo.deviceIndependentSize();
        // QRect's centre is rounded down to a whole pixel: for a box 72 wide it lies 35 from the
        // left. Adding 1 gives the true middle, 36.
        painter.drawPixmap(QPointF(logoRect.center().x() + 1 - shown.width() / 2,
                                   logoRect.center().y() + 1 - shown.height() / 2),
                           logo);
    }
    QColor color = scheme.onSurfaceVariant();
    color.setAlphaF(0.7f);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect((width() - textWidth) / 2, textTop, textWidth, textBox.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, emptyText());
}

// Searches from the back, so where the widened boxes of two words overlap the later one wins. It
// returns a copy, which stays valid if a new layout replaces the placed words.
std::optional<WordCloudCanvas::PlacedWord> WordCloudCanvas::wordAt(QPointF point) const {
    if (m_inputs.words.isEmpty())
        return std::nullopt;
    for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
        const QRectF box = WordCloudLayout::wordBounds(*it).adjusted(-kHitSlop, -kHitSlop, kHitSlop, kHitSlop);
        // Left and top edges belong to the box, right and bottom ones do not: a word from 100 to
        // 160 is hit from 96 up to, but not including, 164.
        if (box.left() <= point.x() && point.x() < box.right() && box.top() <= point.y() &&
            point.y() < box.bottom())
            return *it;
    }
    return std::nullopt;
}

// Searches the entries that came in with the words, and uses one unlock flag for both the matching
// and the labels, so the two can't disagree within a tap.
void WordCloudCanvas::onWordTap(const PlacedWord& word) {
    const bool unlocked = m_inputs.privateUnlocked;
    const QList<TagEntryRef> refs = WordCloudEntryMatcher::matchingEntries(
        m_inputs.entries, word.frequency, unlocked,
        [unlocked](const EntryWithTags& e) { return mindmap_prepared_graph::entryLabel(e, unlocked); });
    if (refs.isEmpty())
        return;
    showEntryListSheet(m_container, this, word.text, word.color, refs);
}

// Presses are passed on after they are looked at (`ignore`), so the page's
// pull-to-refresh and the home pager still see drags that start on a word.
void WordCloudCanvas::mousePressEvent(QMouseEvent* event) {
    event->ignore();
    if (event->button() != Qt::LeftButton || m_inputs.words.isEmpty())
        return;
    m_pressed = true;
    m_pressMoved = false;
    m_pressPos = event->position();
    // During a save the press is still recorded, so a tap can open a word, but it can't begin a
    // second save.
    if (!m_saving)
        m_longPress.start();
}

void WordCloudCanvas::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
    if (!m_pressed)
        return;
    const QPointF d = event->position() - m_pressPos;
    // A move of (5, 6) is about 7.8 pixels and may still be a tap; (6, 6) is about 8.5 and is not.
    // The flag stays set until the next press, so moving back does not restore the tap.
    if (std::hypot(d.x(), d.y()) > kTapSlop) {
        m_pressMoved = true;
        m_longPress.stop();
    }
}

void WordCloudCanvas::mouseReleaseEvent(QMouseEvent* event) {
    event->ignore();
    // Must be read before cancelPress, which clears the pressed flag.
    const bool tap = m_pressed && !m_pressMoved && event->button() == Qt::LeftButton;
    cancelPress();
    if (!tap || !rect().contains(event->position().toPoint()))
        return;
    if (const std::optional<PlacedWord> word = wordAt(event->position()))
        onWordTap(*word);
}

void WordCloudCanvas::cancelPress() {
    m_pressed = false;
    m_longPress.stop();
}

// Draws the text itself instead of the sprites, which are tied to the screen's ratio. A canvas of
// 360 by 640 at ratio 2 gives 720 by 1280 pixels, while the painter keeps working in the logical
// coordinates of the layout.
QImage WordCloudCanvas::renderImage(qreal pixelRatio) const {
    const QSize logical = size();
    QImage image(logical * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(KitColorScheme::of(this).surface);
    QPainter painter(&image);
    WordCloudPainter::paint(painter, m_placed, m_texts, 1.0);
    return image;
}

QCoro::Task<> WordCloudCanvas::saveWordCloudImage() {
    if (m_saving || m_placed.empty() || m_inputs.words.isEmpty())
        co_return;
    QPointer<WordCloudCanvas> self(this);
    // Everything the steps after a wait need is read now.
    const QString failureText = tr("Could not save the word cloud image.");
    const QString subject = tr("Velkaris word cloud");
    const qreal ratio = devicePixelRatioF();
    const std::shared_ptr<ShareSheet> sheet = m_container.read(shareSheetProvider);
    const AppDirectories dirs = *m_container.read(appDirectoriesProvider);
    // Set before the first wait, so a second call made while this one is suspended returns at the
    // top.
    m_saving = true;
    m_longPress.stop();
    update();
    bool ok = false;
    try {
        if (m_progress < 1) {
            // The image shows the finished cloud, also halfway through the
            // entrance.
            m_controller.stop();
            // Works only with the animation already stopped, as its next tick would overwrite the
            // value.
            m_progress = 1;
            update();
            // A zero timer hands control back to the event loop for a turn, in which the repaint
            // can run. The widget may also be destroyed there, hence the check of self after the
            // wait.
            QTimer frame;
            frame.setSingleShot(true);
            frame.start(0);
            co_await frame;
            if (!self)
                co_return;
        }
        const QImage image = self->renderImage(ratio);
        const QString folder = ShareOutFolder::prepare(dirs);
        const QString name = WordCloudImageName::forTime(QDateTime::currentDateTimeUtc());
        const QString path = QDir(folder).filePath(name);
        QFuture<QString> writing = QtConcurrent::run(&word_cloud_canvas_detail::writeCloudPng, image, path);
        const QString error = co_await writing;
        // The worker reports by text; throwing it here sends write errors down the same path as
        // exceptions from the share sheet.
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        if (!self)
            co_return;
        const QString mimeType = QStringLiteral("image/png");
        co_await sheet->shareFile(path, name, mimeType, subject);
        ok = true;
    } catch (...) {
        VelkarisLog::e(QStringLiteral("WordCloud"), QStringLiteral("Could not save the word cloud image"),
                       std::current_exception());
        if (self)
            AppSnackBar::show(self, failureText);
    }
    // Reached after success and failure alike, but not by the early returns for a destroyed
    // widget. The flag is cleared before the signal, so a receiver may start the next save right
    // away.
    if (self) {
        self->m_saving = false;
        self->update();
        Q_EMIT self->saveFinished(ok);
    }
}

} // namespace velkaris
