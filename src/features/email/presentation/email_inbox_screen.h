#pragma once

// The approval list of e-mail import: every queued e-mail as a card that
// becomes an entry at once, opens in the capture screen to be edited first,
// or is dismissed; the refresh button checks the inbox now.

#include "core/di/provider_container.h"
#include "features/email/data/email_import_providers.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;
class PendingEmailTile;

class EmailInboxScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxListWidth = 880;
    // Cards built before the first frame, then per later turn of the loop.
    static constexpr int kFirstBatch = 12;
    static constexpr int kLaterBatch = 24;

    explicit EmailInboxScreen(ProviderContainer& container, QWidget* parent = nullptr);

    QList<PendingEmailTile*> tiles() const;
    bool showsEmptyText() const;
    QString emptyText() const;
    QToolButton* refreshButton() const { return m_refresh; }

    // The card actions and the refresh button.
    void createEntry(PendingEmailTile* tile, const PendingEmailImport& record);
    void editFirst(const PendingEmailImport& record);
    void dismiss(const QString& messageId);
    void checkInbox();

Q_SIGNALS:
    // An awaited action (create, dismiss, check) has ended; tests wait for it.
    void actionFinished();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void addTiles(const std::shared_ptr<PendingEmailImportList>& pending, int from, int count);
    void addRemainingTiles(std::shared_ptr<PendingEmailImportList> pending, int from, int generation);
    void retranslate();
    void paintRefreshIcon();

    ProviderContainer& m_container;
    BackAction* m_back;
    AppBarTitle* m_title;
    QToolButton* m_refresh;
    QStackedWidget* m_stack;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_listPage;
    QVBoxLayout* m_rows;
    int m_generation = 0;
};

} // namespace velkaris
