#pragma once

// The expandable status card of the proof panel: a header naming the entry's
// proof state (one tap target), and, when expanded, what a proof provides
// followed by the panel's own details and actions. It never opens or closes
// itself: a tap on the header asks `onExpansionChanged` for the other state.

#include "core/entry/proof_record.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;

namespace velkaris {

class ProvableProofBadge : public QFrame {
    Q_OBJECT
public:
    ProvableProofBadge(std::optional<ProofStatus> status, bool available, bool expanded,
                       std::function<void(bool)> onExpansionChanged, QWidget* child, QWidget* parent = nullptr);

    void setStatus(std::optional<ProofStatus> status);
    void setAvailable(bool available);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

    QString title() const;
    QString subtitle() const;
    // The status icon's colour (fixed shades, the same in both themes).
    static QColor statusColor(std::optional<ProofStatus> status);
    bool showsUnavailableNote() const;
    // Taps the header, as a user would.
    void tapHeader();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw();
    void fadeDetails();

    std::optional<ProofStatus> m_status;
    bool m_available;
    bool m_expanded;
    std::function<void(bool)> m_onExpansionChanged;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_chevron;
    QWidget* m_details;
    QFrame* m_divider;
    QLabel* m_provides;
    QList<QLabel*> m_rowIcons;
    QList<QLabel*> m_rowTexts;
    QLabel* m_unavailable;
};

} // namespace velkaris
