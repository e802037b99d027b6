#pragma once

// The vertical list of named steps that restore, sync and proof dialogs show
// while a long operation runs: a marker per step (pending ring, spinning
// active ring, amber check, red cross), a connector between markers, and each
// step's title and subtitle. It is as tall as its content.

#include "shared/widgets/process_timeline_controller.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace velkaris {

class ProcessTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarkerSize = 26;
    static constexpr int kMarkerGap = 12;
    static constexpr int kRowGap = 14;
    static constexpr int kSpinnerSize = 14;
    static constexpr double kSpinnerStroke = 2.2;
    static constexpr int kGlyphSize = 16;
    static const QColor kAmber;

    explicit ProcessTimeline(QList<ProcessStepData> steps = {}, QWidget* parent = nullptr);

    // Shows the controller's steps and follows every change of them.
    void follow(ProcessTimelineController* controller);
    void setSteps(QList<ProcessStepData> steps);
    const QList<ProcessStepData>& steps() const { return m_steps; }

    // The centre of a row's marker, in widget coordinates, at the current width.
    QPointF markerCenter(int row) const;
    // The colour that marks a status in this widget's theme.
    QColor statusColor(ProcessStepStatus status) const;
    bool isSpinning() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct RowGeometry {
        QRectF marker;
        QRectF title;
        QRectF subtitle; // empty without a subtitle
    };
    QList<RowGeometry> layoutRows(int width) const;
    QFont titleFont(ProcessStepStatus status) const;
    QFont subtitleFont() const;
    void updateSpinner();
    void paintMarker(QPainter& painter, const QRectF& rect, ProcessStepStatus status) const;

    QList<ProcessStepData> m_steps;
    QPointer<ProcessTimelineController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    QVariantAnimation m_spin;
};

} // namespace velkaris
