#pragma once

// One question of the help page's FAQ: a card showing the question; a click
// on it opens or closes the answer below. Every card starts closed.

#include <QWidget>

class QLabel;
class QToolButton;

namespace velkaris {

class FaqCard : public QWidget {
    Q_OBJECT
public:
    FaqCard(const QString& question, const QString& answer, QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }
    QString question() const;
    QToolButton* header() const { return m_header; }
    void toggle();

private:
    QToolButton* m_header;
    QLabel* m_answer;
    bool m_open = false;
};

} // namespace velkaris
