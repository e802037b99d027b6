#pragma once

// A row of a settings list that leads somewhere: an icon (or another leading
// element), a title and a subtitle, and at the end a chevron (or another
// trailing element, or nothing). Without a tap action it does not react.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace velkaris {

class SettingsNavigationTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 22;
    static constexpr int kChevronSize = 20;

    struct Config {
        // An icon font name, shown when there is no leading element.
        QString icon;
        QWidget* leading = nullptr;
        QString title;
        QString subtitle;
        // None: a chevron. A null widget: nothing at the end.
        std::optional<QWidget*> trailing;
        std::function<void()> onTap;
        // A row that leads to a destructive action: icon and title in the
        // error colour.
        bool warning = false;
    };

    explicit SettingsNavigationTile(Config config, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    bool hasChevron() const { return m_chevron != nullptr; }
    bool isTappable() const { return bool(m_onTap); }
    bool isWarning() const { return m_warning; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void activate();

    QString m_iconName;
    QLabel* m_icon = nullptr;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_chevron = nullptr;
    std::function<void()> m_onTap;
    bool m_warning = false;
    bool m_hovered = false;
};

} // namespace velkaris
