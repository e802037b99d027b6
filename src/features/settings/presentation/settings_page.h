#pragma once

// The frame of the settings pages: a top bar with the back arrow and the
// shared title element, and below it one scrolling document column whose
// content the page puts in (and may replace whenever its values change).

#include "core/di/provider_container.h"

#include <QWidget>

class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;
class SettingsDocumentLayout;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

    BackAction* backAction() const { return m_back; }
    QString title() const;

protected:
    void setTitle(const QString& title);
    // The column's layout; content added here scrolls.
    QVBoxLayout* body() const { return m_body; }
    // Replaces `old` (when given) by `replacement` at the same place, or adds
    // `replacement` at the end; the old widget goes once its events are done,
    // since a rebuild may come from a click on one of its rows.
    void replaceInBody(QWidget* old, QWidget* replacement);
    SettingsDocumentLayout* document() const { return m_document; }
    void paintEvent(QPaintEvent* event) override;

    ProviderContainer& m_container;

private:
    BackAction* m_back;
    AppBarTitle* m_title;
    QVBoxLayout* m_body;
    SettingsDocumentLayout* m_document;
};

} // namespace velkaris
