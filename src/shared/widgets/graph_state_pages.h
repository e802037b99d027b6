#pragma once

// What the map tab's pictures (the tag map, the topic graph, the interest
// graph, the interest pulse) and the word cloud show in turn: a spinner
// while the first result is computed, the failure's text after "Error: ",
// the app logo over a message when there is nothing to show, and the page
// of the picture itself. The owner decides which page shows and gives the
// empty page's message in the current language.

#include <QWidget>

#include <exception>

class QLabel;
class QStackedLayout;

namespace velkaris {

class GraphStatePages : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, graph };

    // `name` starts the object names of the labels ("<name>Error",
    // "<name>EmptyMessage").
    explicit GraphStatePages(const QString& name, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* errorLabel() const { return m_error; }

    // The page of the picture, shown by `showGraph`.
    void setGraphPage(QWidget* page);
    void setEmptyMessage(const QString& text);

    void showLoading();
    void showError(const std::exception_ptr& error);
    void showEmpty();
    void showGraph();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void switchTo(State state, QWidget* page);

    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_error;
    QWidget* m_emptyPage;
    QLabel* m_message;
    QWidget* m_graphPage = nullptr;
    State m_state = State::loading;
    QString m_failure;
};

} // namespace velkaris
