#pragma once

// The trash: every trashed entry, most recently trashed first, under a note
// on how long entries stay; each row can be opened, restored or deleted for
// good. There is no action that empties the whole trash.

#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"

#include "shared/widgets/scroll_anchor.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

class QScrollArea;

namespace velkaris {

class AppBarTitle;
class BackAction;
class TrashEntryTile;

class TrashScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, list };

    explicit TrashScreen(ProviderContainer& container, QWidget* parent = nullptr);

    State state() const { return m_state; }
    // The rows a window shows are built at once, the others in batches.
    static constexpr int kFirstBatch = 24;
    static constexpr int kLaterBatch = 60;

    QList<TrashEntryTile*> tiles() const;
    // Builds every row still waiting (tests, benchmarks).
    void finishBuilding();
    QString messageText() const;
    QString noteText() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void buildTiles(int count);
    void retranslate();

    ProviderContainer& m_container;
    State m_state = State::loading;
    EntryList m_pending;
    int m_built = 0;
    int m_generation = 0;
    BackAction* m_back;
    AppBarTitle* m_title;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_message;
    QWidget* m_listPage;
    QScrollArea* m_scroll;
    // Where the list was when it was last taken down.
    ScrollAnchor m_place;
    QVBoxLayout* m_rows;
    QLabel* m_note;
};

} // namespace velkaris
