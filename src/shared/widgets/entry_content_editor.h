#pragma once

// Shows whichever editor an EntryContentEditorController holds: the rich
// editor, or a plain outlined multi-line field (at least eight lines, growing
// with its text) with a line on the markdown it accepts.

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace velkaris {

class EntryContentEditorController;
class EntryMarkdownEditor;

class EntryContentEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlainMinimumLines = 8;

    EntryContentEditor(EntryContentEditorController* controller, const QString& label, const QString& hint,
                       bool enabled = true, QWidget* parent = nullptr);

    void setEditorEnabled(bool enabled);

    // The rich editor in rich mode, else null.
    EntryMarkdownEditor* richEditor() const { return m_rich; }
    // The plain field in plain mode, else null.
    QPlainTextEdit* plainField() const { return m_plain; }
    QLabel* markdownNote() const { return m_note; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void fitPlainHeight();

    EntryContentEditorController* m_controller;
    EntryMarkdownEditor* m_rich = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace velkaris
