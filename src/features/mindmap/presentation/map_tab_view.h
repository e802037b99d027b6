#pragma once

// The map tab of the home screen: the graph views and the tag charts. Until
// they exist it says so and offers the way to the cloud and the list.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velkaris {

class MapTabView : public QWidget {
    Q_OBJECT
public:
    MapTabView(bool isActive, std::function<void()> onGoToCloud, std::function<void()> onGoToList,
               QWidget* parent = nullptr);
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    QPushButton* cloudLink() const { return m_cloud; }
    QPushButton* listLink() const { return m_list; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    bool m_active;
    QLabel* m_text;
    QPushButton* m_cloud;
    QPushButton* m_list;
};

} // namespace velkaris
