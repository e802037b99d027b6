#pragma once

// The home screen's map page: one representation of the tagged entries at a
// time (the one chosen last, if enabled, else the first enabled one), with a
// floating selector of the enabled representations when there are two or
// more. The home screen does not page by swiping here; the representations
// call the two page callbacks instead.

#include "core/di/provider_container.h"
#include "features/mindmap/domain/map_representation.h"
#include "shared/graph/graph_gesture_recognizer.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace velkaris {

class MapTabSegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    MapTabSegmentButton(QString iconName, QWidget* parent = nullptr);
    void setSelectedLook(bool selected);
    bool selectedLook() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    bool m_selected = false;
};

// The floating card of segments.
class MapRepresentationSelector : public QFrame {
    Q_OBJECT
public:
    explicit MapRepresentationSelector(std::function<void(MapRepresentation)> choose,
                                       QWidget* parent = nullptr);
    void setRepresentations(const QList<MapRepresentation>& enabled, MapRepresentation shown);
    MapTabSegmentButton* segment(MapRepresentation r) const;
    QList<MapRepresentation> representations() const { return m_order; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    std::function<void(MapRepresentation)> m_choose;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    QList<MapRepresentation> m_order;
    QList<MapTabSegmentButton*> m_segments;
};

// The tag charts (or their stand-in) padded under the selector; a quick
// horizontal drag over them opens the neighbouring page.
class MapTagsRepresentation : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFlingVelocity = 350;
    MapTagsRepresentation(QWidget* content, std::function<void()> onOpenCloud,
                          std::function<void()> onOpenList, QWidget* parent = nullptr);
    // A drag that ended with this horizontal velocity (px/s).
    void dragEnded(double velocityX);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
    GraphVelocityTracker m_velocity;
    bool m_dragging = false;
};

class MapTabView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRevealMs = 520;
    static constexpr int kSelectorTop = 8;
    static constexpr int kTagsTopPadding = 52;

    MapTabView(ProviderContainer& container, bool isActive, std::function<void()> onOpenCloud,
               std::function<void()> onOpenList, QWidget* parent = nullptr);
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    MapRepresentation shown() const { return m_shown; }
    QWidget* representationView() const { return m_view; }
    MapRepresentationSelector* selector() const { return m_selector; }

    static QString label(MapRepresentation r);
    static QString iconName(MapRepresentation r);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* createView(MapRepresentation r);
    void placeLayers();

    ProviderContainer& m_container;
    bool m_active;
    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
    MapRepresentation m_shown = MapRepresentation::mindmap;
    bool m_hasView = false;
    bool m_viewAnimated = false;
    QPointer<QWidget> m_view;
    MapRepresentationSelector* m_selector;
};

} // namespace velkaris
