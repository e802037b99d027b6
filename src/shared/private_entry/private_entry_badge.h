#pragma once

// The lock that marks a private entry in lists, to-do cards and the entry
// view, in the theme's primary colour.

#include <QLabel>

namespace velkaris {

class PrivateEntryBadge : public QLabel {
    Q_OBJECT
public:
    explicit PrivateEntryBadge(int iconSize, QWidget* parent = nullptr);
    int iconSize() const { return m_size; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    int m_size;
};

} // namespace velkaris
