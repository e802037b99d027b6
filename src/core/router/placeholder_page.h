#pragma once

// The page of a route whose screen is not built yet, and of a location that
// matches no route.

#include <QLabel>
#include <QWidget>

namespace velkaris {

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { notAvailable, notFound };
    PlaceholderPage(Kind kind, QString routeName, QString location, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString routeName() const { return m_routeName; }
    QString location() const { return m_location; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    Kind m_kind;
    QString m_routeName;
    QString m_location;
    QLabel* m_title;
    QLabel* m_detail;
};

} // namespace velkaris
