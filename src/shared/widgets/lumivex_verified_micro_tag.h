#pragma once

// The small green badge beside a verified proof: a seal, "verified by " and
// the underlined link "lumivex.stateless" to the verification client's page.

#include "shared/widgets/brand_link_line.h"

#include <QFrame>

namespace velkaris {

class LumivexVerifiedMicroTag : public QFrame {
    Q_OBJECT
public:
    static const QColor kGreen;
    explicit LumivexVerifiedMicroTag(OpenLink openLink, QWidget* parent = nullptr);

    void activateLink();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OpenLink m_openLink;
};

} // namespace velkaris
