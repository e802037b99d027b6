/*
 * Plays a one-time entrance by laying a cover over the child and animating a picture of it. The
 * first show event grabs the child, raises the cover and starts the animation; its value changes
 * repaint the cover, which asks its owner for the progress. When the animation finishes, the cover
 * is hidden and the live child, which was underneath all along, is seen.
 */
#include "shared/widgets/graph_reveal.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// Paints the shrunken, fading picture of the child over the child itself
// while the reveal runs.
class RevealCover : public QWidget {
public:
    explicit RevealCover(GraphReveal* owner) : QWidget(owner), m_owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPixmap snapshot;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The live child lies below, so the background is filled opaquely first; otherwise it
        // would show through the faded, smaller picture.
        p.fillRect(rect(), palette().color(QPalette::Window));
        const double progress = m_owner->progress();
        const double scale = GraphReveal::scaleAt(progress);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(GraphReveal::opacityAt(progress));
        // Painter transforms apply to points in reverse order: the centre moves to the origin, the
        // picture is scaled, and the centre moves back. At the start, a cover 200 wide has its
        // left edge at 100 - 0.82 * 100 = 18.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawPixmap(rect(), snapshot);
    }

private:
    GraphReveal* m_owner;
};

} // namespace

GraphReveal::GraphReveal(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
    m_cover = new RevealCover(this);
    m_cover->hide();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kDurationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { m_cover->update(); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { finish(); });
}

// The animation's value is used only while it runs. Before the first show the result is 0, and
// afterwards it is 1.
double GraphReveal::progress() const {
    if (!m_played) return 0.0;
    if (!isRevealing()) return 1.0;
    return m_animation.currentValue().toDouble();
}

void GraphReveal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_played) return;
    m_played = true;
    if (m_child) {
        // The layout is brought up to date now, so that the child is grabbed at its laid-out size.
        if (auto* layout = this->layout()) layout->activate();
        static_cast<RevealCover*>(m_cover)->snapshot = m_child->grab();
        // The signal is looked up by its name at run time, so widgets of different classes can
        // announce pictures without a shared base class. Only widgets that already exist inside
        // the child at this first show are connected.
        const int slot = metaObject()->indexOfSlot("refreshSnapshot()");
        QList<QWidget*> widgets = m_child->findChildren<QWidget*>();
        widgets.prepend(m_child);
        for (QWidget* widget : widgets) {
            const int signal = widget->metaObject()->indexOfSignal("pictureReady()");
            if (signal >= 0)
                connect(widget, widget->metaObject()->method(signal), this, metaObject()->method(slot),
                        Qt::UniqueConnection);
        }
    }
    m_cover->setGeometry(rect());
    m_cover->show();
    m_cover->raise();
    m_animation.start();
}

// The cover is not in the layout and must follow the size by hand. During a reveal the old
// snapshot is stretched to the new size until another one is taken.
void GraphReveal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_cover->setGeometry(rect());
}

void GraphReveal::paintEvent(QPaintEvent*) {}

void GraphReveal::refreshSnapshot() {
    // The connections outlast the reveal, so later pictures are ignored here and cost no grab.
    if (!isRevealing() || !m_child)
        return;
    static_cast<RevealCover*>(m_cover)->snapshot = m_child->grab();
    m_cover->update();
}

void GraphReveal::finish() {
    m_cover->hide();
    // The picture is not needed again, as the reveal plays once, so its memory is released.
    static_cast<RevealCover*>(m_cover)->snapshot = QPixmap();
}

} // namespace velkaris
