#pragma once

// The application logo, the packaged "assets/app_icon.png", scaled to fit a
// square of the given size.

#include <QLabel>

namespace velkaris {

class AppLogo : public QLabel {
    Q_OBJECT
public:
    static constexpr const char* kResource = ":/assets/app_icon.png";
    explicit AppLogo(int size, QWidget* parent = nullptr);
    int logoSize() const { return m_size; }

private:
    int m_size;
};

} // namespace velkaris
