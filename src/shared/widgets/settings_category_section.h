#pragma once

// A titled section of a settings list: the title in capitals, small and in the
// accent colour, above a card that holds the given rows in one column, with a
// thin divider after every row but the last.

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class SettingsCategorySection : public QWidget {
    Q_OBJECT
public:
    // Dividers start this far in, under the row text after a row's icon.
    static constexpr int kDividerIndent = 56;
    static constexpr double kTitleLetterSpacing = 0.8;

    SettingsCategorySection(const QString& title, QList<QWidget*> entries, QWidget* parent = nullptr);

    // Shown upper-cased.
    void setTitle(const QString& title);
    QString title() const { return m_title; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* card() const { return m_card; }
    QList<QWidget*> entries() const { return m_entries; }
    int dividerCount() const { return m_dividers; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_title;
    QLabel* m_titleLabel;
    QWidget* m_card;
    QList<QWidget*> m_entries;
    int m_dividers = 0;
};

} // namespace velkaris
