#pragma once

// The mind board page of the home screen. Until the topic cards exist it
// says so and offers the way to the entry list.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velkaris {

class MindboardView : public QWidget {
    Q_OBJECT
public:
    MindboardView(bool isActive, std::function<void()> onOpenList, QWidget* parent = nullptr);
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    bool m_active;
    QLabel* m_text;
    QPushButton* m_list;
};

} // namespace velkaris
