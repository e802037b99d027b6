#pragma once

// The word cloud page of the home screen. Until the visual maps exist it
// says so.

#include <QWidget>

class QLabel;

namespace velkaris {

class WordCloudView : public QWidget {
    Q_OBJECT
public:
    explicit WordCloudView(bool isActive, QWidget* parent = nullptr);
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    bool m_active;
    QLabel* m_text;
};

} // namespace velkaris
