#pragma once

// One queued e-mail in the inbox: subject (or sender), source, date, a short
// preview and the three answers: create the entry, edit it first, dismiss.

#include "features/email/domain/pending_email_import.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace velkaris {

class ClampedTextLabel;

class PendingEmailTile : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPreviewLength = 160;
    static constexpr int kPreviewLines = 4;

    explicit PendingEmailTile(PendingEmailImport record, QWidget* parent = nullptr);

    const PendingEmailImport& record() const { return m_record; }
    QString headingText() const;
    QString previewText() const;
    QPushButton* createButton() const { return m_create; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* dismissButton() const { return m_dismiss; }
    // While its entry is being created the card takes no second answer.
    void setBusy(bool busy);
    // The preview: the content cut to 160 characters and "…" when longer.
    static QString preview(const QString& content);
    // The colours of every card in a list, set once on the list.
    static QString styleSheetFor(const QWidget* context);

Q_SIGNALS:
    void createRequested(const PendingEmailImport& record);
    void editRequested(const PendingEmailImport& record);
    void dismissRequested(const QString& messageId);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    PendingEmailImport m_record;
    QLabel* m_heading;
    QLabel* m_source;
    QLabel* m_date;
    ClampedTextLabel* m_preview = nullptr;
    QPushButton* m_create;
    QPushButton* m_edit;
    QPushButton* m_dismiss;
};

} // namespace velkaris
