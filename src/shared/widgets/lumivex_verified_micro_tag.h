#pragma once

// The small green badge beside a verified proof: a seal, "verified by " and
// the underlined link "lumivex.stateless" to the verification client's page.

#include "shared/widgets/brand_link_line.h"

#include <QFrame>
#include <QLabel>

namespace velkaris {

class LumivexVerifiedMicroTag : public QFrame {
    Q_OBJECT
public:
    static const QColor kGreen;
    explicit LumivexVerifiedMicroTag(OpenLink openLink, QWidget* parent = nullptr);

    void activateLink();
    // The badge's text ("verified by " and the link).
    QLabel* textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    OpenLink m_openLink;
    QLabel* m_text = nullptr;
};

} // namespace velkaris
