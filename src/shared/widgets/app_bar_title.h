#pragma once

// The title of a screen's top bar: the logo at 26 points, 10 points of space,
// and the title on one line, cut with an ellipsis.

#include <QWidget>

namespace velkaris {

class AppLogo;
class ElidedLabel;

class AppBarTitle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLogoSize = 26;
    static constexpr int kSpacing = 10;
    static constexpr double kLetterSpacing = 0.2;

    explicit AppBarTitle(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    AppLogo* logo() const { return m_logo; }
    ElidedLabel* titleLabel() const { return m_title; }

private:
    AppLogo* m_logo;
    ElidedLabel* m_title;
};

} // namespace velkaris
