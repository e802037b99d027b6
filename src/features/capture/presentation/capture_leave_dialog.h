#pragma once

// The questions the capture screen asks when the user leaves it with unsaved
// work: the draft question (keep editing, delete or revert, keep as draft)
// and the discard question (keep editing or discard changes); and the
// confirmation of its destructive actions (trash, delete for good).

#include <QDialog>

class QLabel;
class QPushButton;

namespace velkaris {

class CaptureLeaveDialog : public QDialog {
    Q_OBJECT
public:
    // Result codes; a dismissed dialog gives QDialog::Rejected (keep editing).
    enum Answer { keepEditing = QDialog::Rejected, destroy = 2, keep = 3 };

    // The draft question: for an edited saved entry its second button
    // reverts ("Discard changes"), for a new entry or an opened draft it
    // deletes ("Delete draft").
    static CaptureLeaveDialog* draftQuestion(bool editingSavedEntry, QWidget* parent);
    // The discard question: "Discard changes" answers `destroy`.
    static CaptureLeaveDialog* discardQuestion(QWidget* parent);
    // A destructive action's question: "Cancel" and `yesLabel` (answers
    // `destroy`, in the error colour).
    static CaptureLeaveDialog* confirmQuestion(const QString& title, const QString& message,
                                               const QString& yesLabel, QWidget* parent);

    QPushButton* keepEditingButton() const { return m_keepEditing; }
    QPushButton* destroyButton() const { return m_destroy; }
    // Null in the discard question.
    QPushButton* keepButton() const { return m_keep; }
    QString titleText() const;
    QString messageText() const;

    QSize sizeHint() const override;

private:
    CaptureLeaveDialog(const QString& title, const QString& message, const QString& destroyLabel,
                       bool withKeep, QWidget* parent, const QString& cancelLabel = QString());

    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_keepEditing;
    QPushButton* m_destroy;
    QPushButton* m_keep = nullptr;
};

} // namespace velkaris
