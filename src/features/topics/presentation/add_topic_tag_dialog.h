#pragma once

// Asks for tags to add to a topic: one field for comma-separated tags, with
// up to 12 of the collection's tags offered below it that contain what was
// typed. Picking an offer adds that tag alone.

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace velkaris {

class AddTopicTagDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxSuggestions = 12;

    explicit AddTopicTagDialog(QStringList candidates, QWidget* parent = nullptr);

    // The first 12 candidates that contain the whole field, trimmed and
    // upper-cased (all of them while it is empty).
    static QStringList suggestionsFor(const QStringList& candidates, const QString& text);

    // The text the dialog closed with (none when cancelled).
    const std::optional<QString>& result() const { return m_result; }
    QLineEdit* field() const { return m_field; }
    QListWidget* suggestions() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshSuggestions();
    void finishWith(const QString& text);
    void retranslate();

    QStringList m_candidates;
    std::optional<QString> m_result;
    QLineEdit* m_field;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_cancel;
};

// Opens the dialog over `parent` and completes with its text.
QCoro::Task<std::optional<QString>> askTopicTags(QWidget* parent, QStringList candidates);

} // namespace velkaris
