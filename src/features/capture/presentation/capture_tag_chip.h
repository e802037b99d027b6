#pragma once

// One tag of the capture screen as a chip. Its look tells four kinds apart:
// "TRASH" (error colours, a trash-can mark), "DRAFT" (tertiary colours, a
// note mark), a suggested tag (outlined in the primary colour, a sparkle
// mark) and any other tag (filled). Every chip but "TRASH" and "DRAFT" has a
// remove control.

#include <QColor>
#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace velkaris {

class CaptureTagChip : public QFrame {
    Q_OBJECT
public:
    enum class Kind { trash, draft, suggested, established };
    struct Look {
        QColor fill;
        QColor border;
        double borderWidth = 1;
        QColor text;
        const char* mark = nullptr; // icon name, none for plain chips
    };

    CaptureTagChip(const QString& tag, bool suggested, std::function<void()> onRemove,
                   QWidget* parent = nullptr);

    static Kind kindOf(const QString& tag, bool suggested);
    Look look() const;
    Kind kind() const { return m_kind; }
    const QString& tag() const { return m_tag; }
    // Null for "TRASH" and "DRAFT".
    QToolButton* removeButton() const { return m_remove; }
    // Hidden while a save runs.
    void setRemovable(bool removable);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_tag;
    Kind m_kind;
    QLabel* m_mark = nullptr;
    QLabel* m_text;
    QToolButton* m_remove = nullptr;
};

} // namespace velkaris
