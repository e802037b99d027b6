#pragma once

// The two-segment control of the entry view for an entry that was edited
// after it was proven: "Current" (the editable copy) and "Proven" (the
// original). Choosing a segment reports it; the host sets the selection.

#include "features/capture/domain/entry_view_mode.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace velkaris {

class EntryViewModeControl : public QWidget {
    Q_OBJECT
public:
    using Choose = std::function<void(EntryViewMode mode)>;
    EntryViewModeControl(Choose onChoose, QWidget* parent = nullptr);

    void setMode(EntryViewMode mode);
    EntryViewMode mode() const { return m_mode; }
    QToolButton* currentButton() const { return m_current; }
    QToolButton* provenButton() const { return m_proven; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    Choose m_onChoose;
    EntryViewMode m_mode = EntryViewMode::current;
    QToolButton* m_current;
    QToolButton* m_proven;
};

} // namespace velkaris
