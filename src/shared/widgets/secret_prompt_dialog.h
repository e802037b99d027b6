#pragma once

// The frame of a modal dialog that asks for a password or PIN and hands it to
// a store: a title, captioned secret fields with one eye for all of them, an
// error line, and Cancel beside a primary button that shows a small progress
// ring while a submission runs. While busy, the dialog cannot be dismissed:
// the secret may already be on its way to the store, so "cancelled" would not
// be true. The checks, the store and every text belong to the subclass.

#include <QCoroTask>
#include <QDialog>
#include <QList>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velkaris {

class PasswordVisibilityAction;
class ProgressRing;

class SecretPromptDialog : public QDialog {
    Q_OBJECT
public:
    bool isBusy() const { return m_busy; }
    // One flag hides or shows the characters of every field.
    bool isObscured() const;
    // Empty while no error line is shown.
    QString errorText() const;

    QAction* visibilityToggle() const;
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }

    // Runs the subclass's checks and its store operation; closes with true on
    // success, otherwise shows why and stays open. Does nothing while an
    // earlier submission still runs.
    virtual QCoro::Task<> submit() = 0;

    void reject() override;

protected:
    // A column with the title on top; `spacing` between its rows.
    SecretPromptDialog(int minimumWidth, int spacing, QWidget* parent);

    QVBoxLayout* column() const { return m_column; }
    QLabel* titleLabel() const { return m_title; }

    // A captioned secret field in `layout`, set up by `configureField`.
    QLineEdit* addField(QBoxLayout* layout, QLabel** caption);
    virtual void configureField(QLineEdit* field) = 0;
    // The eye sits in `carrier` and shows or hides `companions` with it.
    void addVisibilityToggle(QLineEdit* carrier, const QList<QLineEdit*>& companions, const QString& objectName);
    // The error line, hidden at first, in `layout`.
    void addErrorLine(QBoxLayout* layout, const QString& objectName);
    // Cancel and the primary button at the foot of the column.
    void addButtons(int primaryMinimumWidth);

    // Busy disables both buttons and puts the ring in place of the primary
    // button's label; the subclass clears that label itself.
    void showBusy(bool busy);
    // Starts `submit` on its own; the submission guards against a dialog
    // that has gone.
    void startSubmit();

    // Sets every text; called on a language change and when the eye flips.
    virtual void retranslate() = 0;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_busy = false;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_error = nullptr;
    PasswordVisibilityAction* m_toggle = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_primary = nullptr;
    ProgressRing* m_ring = nullptr;
};

} // namespace velkaris
