#pragma once

// The rich editor of an entry's body: a 220 px writing area that scrolls
// within itself, a thin divider, and one sideways-scrolling row of formatting
// buttons (undo and redo; bold and italic; heading style; numbered, bullet
// and check lists; quote; link). Everything it can format is what the stored
// markdown carries. The controller belongs to the caller.

#include <QPointer>
#include <QWidget>

#include "shared/widgets/entry_markdown_editor_controller.h"

#include <array>

class QLabel;
class QMenu;
class QScrollArea;
class QTextEdit;
class QToolButton;
class QFrame;

namespace velkaris {

class EntryMarkdownEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWritingAreaHeight = 220;
    static constexpr int kIconSize = 20;

    enum class Button { undo, redo, bold, italic, heading, numberedList, bulletList, checklist, quote, link };
    static constexpr int kButtonCount = 10;

    EntryMarkdownEditor(EntryMarkdownEditorController* controller, const QString& label, const QString& hint,
                        bool enabled = true, QWidget* parent = nullptr);
    ~EntryMarkdownEditor() override;

    // Listens to another controller from now on (the old one is left as is).
    void setController(EntryMarkdownEditorController* controller);
    EntryMarkdownEditorController* controller() const { return m_controller; }
    void setLabel(const QString& label);
    void setHint(const QString& hint);
    void setEditorEnabled(bool enabled);
    bool isEditorEnabled() const { return m_enabled; }

    QTextEdit* writingArea() const;
    QToolButton* button(Button b) const { return m_buttons[size_t(b)]; }
    QMenu* headingMenu() const { return m_headingMenu; }
    // Whether the button's icon shows its format as active at the cursor.
    bool isButtonActive(Button b) const { return m_active[size_t(b)]; }
    QScrollArea* toolbarScroller() const { return m_toolbarScroll; }

    // Opens the link dialog for the selection (the toolbar's link button).
    void editLink();
    // Sets the heading level of the selected lines (0 for normal text).
    void applyHeading(int level);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolbar();
    void retranslate();
    void applyEnabled();
    void applyAreaStyle();
    void refresh();
    void refreshIcons();
    void updateScrollIndicators();
    void runCommand(const std::function<void()>& command);

    QPointer<EntryMarkdownEditorController> m_controller;
    EntryMarkdownEditorController::ListenerId m_listener = 0;
    QMetaObject::Connection m_replacedConnection;
    QMetaObject::Connection m_destroyedConnection;
    QString m_label;
    QString m_hint;
    bool m_enabled = true;
    bool m_focused = false;

    QLabel* m_labelWidget = nullptr;
    QTextEdit* m_area = nullptr;
    QFrame* m_divider = nullptr;
    QScrollArea* m_toolbarScroll = nullptr;
    QToolButton* m_scrollLeft = nullptr;
    QToolButton* m_scrollRight = nullptr;
    QMenu* m_headingMenu = nullptr;
    std::array<QToolButton*, kButtonCount> m_buttons{};
    std::array<bool, kButtonCount> m_active{};
    std::array<QFrame*, 5> m_groupDividers{};
    const void* m_iconScheme = nullptr; // the scheme the icons were drawn for
};

} // namespace velkaris
