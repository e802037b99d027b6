#pragma once

// The entrance of a graph view: when first shown, the child fades in from
// transparent while growing from 82 % to 100 % of its size about its centre,
// over 520 ms with an ease-out cubic curve. It plays once per instance.
// The reveal shows a snapshot of the child; a widget inside the child that
// draws its picture on a worker announces a new picture with a
// `pictureReady()` signal, and the snapshot is taken again then.

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace velkaris {

class GraphReveal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 520;
    static constexpr double kStartScale = 0.82;

    explicit GraphReveal(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    bool isRevealing() const { return m_animation.state() == QAbstractAnimation::Running; }
    bool hasPlayed() const { return m_played; }
    // The eased progress, 0 to 1 (1 once the reveal is over).
    double progress() const;
    static double scaleAt(double progress) { return kStartScale + (1.0 - kStartScale) * progress; }
    static double opacityAt(double progress) { return progress; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void refreshSnapshot();

private:
    void finish();

    QWidget* m_child;
    QWidget* m_cover;
    QPixmap m_snapshot;
    QVariantAnimation m_animation;
    bool m_played = false;
};

} // namespace velkaris
