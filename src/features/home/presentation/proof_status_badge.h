#pragma once

// The latest proof status of an entry as a 16-point icon with a tooltip:
// pending (orange hourglass), proven (green seal), failed (red error),
// outdated (amber warning). No status: an empty box.

#include "core/entry/proof_record.h"

#include <QWidget>

#include <optional>

namespace velkaris {

class ProofStatusBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 16;

    explicit ProofStatusBadge(std::optional<ProofStatus> status, QWidget* parent = nullptr);

    std::optional<ProofStatus> status() const { return m_status; }
    static QColor colorOf(ProofStatus status);
    static QString iconOf(ProofStatus status);
    static QString tooltipOf(ProofStatus status);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<ProofStatus> m_status;
};

} // namespace velkaris
