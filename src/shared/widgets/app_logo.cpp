/*
 * Shows the packaged logo in a fixed square; if the resource does not load, the square stays empty
 * but keeps its size and accessible name.
 */
#include "shared/widgets/app_logo.h"

#include <QPixmap>

namespace velkaris {

AppLogo::AppLogo(int size, QWidget* parent) : QLabel(parent), m_size(size) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    const qreal ratio = devicePixelRatioF();
    QPixmap logo(QString::fromLatin1(kResource));
    if (!logo.isNull()) {
        // Size 26 at ratio 2 is scaled to 52 pixels and still drawn 26 wide, so it stays sharp.
        logo = logo.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        setPixmap(logo);
    }
    // The product name, not translated.
    setAccessibleName(QStringLiteral("Velkaris"));
}

} // namespace velkaris
