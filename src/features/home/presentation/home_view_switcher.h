#pragma once

// The control that changes the home view, in one of three forms: a vertical
// list of tiles, a row of icons (labels as tooltips) or a tab bar whose
// selected tab joins the page below. It holds no state of its own: it shows
// the view it is given and reports the entry the user taps, also when that
// entry is already selected.

#include "core/settings/home_view.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace velkaris {

class HomeViewSwitcher : public QWidget {
    Q_OBJECT
public:
    enum class Form { tiles, icons, tabs };

    HomeViewSwitcher(HomeView current, std::function<void(HomeView)> onSelected, Qt::Orientation axis,
                     bool compact, bool showSectionLabel, QWidget* parent = nullptr);

    void setCurrent(HomeView view);
    HomeView current() const { return m_current; }
    // The form the parameters give: vertical means tiles, else compact means icons.
    Form form() const;
    void setForm(Qt::Orientation axis, bool compact);
    // Where an entry is drawn (for taps and tooltips).
    QRect entryRect(HomeView view) const;
    static QString label(HomeView view);
    static QString iconName(HomeView view);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int headingHeight() const;
    QRect boxRect() const;

    HomeView m_current;
    std::function<void(HomeView)> m_onSelected;
    Qt::Orientation m_axis;
    bool m_compact;
    bool m_showSectionLabel;
    // The tab bar's selection slides from the old tab to the new one.
    QVariantAnimation m_slide;
    double m_slidePos;
};

} // namespace velkaris
