#pragma once

// One way of syncing on the sync screen: a flat bordered card with the
// method's icon, title and description in its first row (and an optional
// trailing control there), then its body, each part as wide as the card.

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class SyncMethodCard : public QWidget {
    Q_OBJECT
public:
    SyncMethodCard(QString icon, QList<QWidget*> body, QWidget* trailing = nullptr,
                   QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& description);
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_iconName;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
};

} // namespace velkaris
