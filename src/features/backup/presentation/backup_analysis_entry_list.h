#pragma once

// The entries of an analysed backup as one column of expandable cards, newest
// change first. A backup may hold tens of thousands of entries, so no widget
// is built per row: each card is painted when it comes into view, from the
// row's values, and its wrapped texts are kept while it stays near the view.
// The column's height needs only whether each title fits on one line: that
// comes from the sum of its characters' widths (shaping every title would
// cost a hundred milliseconds); titles near the limit, and scripts whose
// shaping changes widths, are measured exactly when needed. A click on a
// card's head opens or closes its details.
//
// Private entries show as the entry lists show them while private entries are
// locked: the private label in place of title and preview, and only the
// private tag. A row counts as private when it carries the tag itself or when
// its note does as the lists show it (the newest revision's tags), so an older
// copy of a note made private later stays hidden too.

#include "features/backup/domain/backup_bundle_analysis.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <memory>
#include <unordered_map>
#include <vector>

namespace velkaris {

class BackupAnalysisEntryList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardSpacing = 8;
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 12;
    static constexpr int kChevronSize = 24;
    static constexpr int kTitleLines = 2;

    explicit BackupAnalysisEntryList(QWidget* parent = nullptr);

    void setAnalysis(std::shared_ptr<const BackupBundleAnalysis> analysis);
    int rowCount() const;

    // Locked (the default) until the private session is unlocked.
    void setPrivateUnlocked(bool unlocked);
    bool isLocked(int row) const;

    bool isExpanded(int row) const { return m_expanded.contains(row); }
    void setExpanded(int row, bool expanded);

    // In this widget's coordinates at its current width.
    QRect cardRect(int row) const;
    // The card under `y`, or -1 (the gap between cards included).
    int rowAt(int y) const;

    // What a card shows, as painted at the current width.
    QStringList titleLines(int row) const;
    QString subtitle(int row) const;
    // The details of an expanded card, one paragraph each, the preview last.
    QStringList details(int row) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void expansionChanged(int row, bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A card's texts as painted at one width.
    struct Prepared {
        QStringList titleLines;
        QString subtitle;
        std::vector<QStringList> details; // open cards only
    };
    static constexpr std::size_t kPreparedLimit = 256;

    struct Fonts {
        QFont title;
        QFont subtitle;
        QFont detail;
        int titleLine = 0;
        int subtitleLine = 0;
        int detailLine = 0;
    };

    void restyle();
    // Titles and lock flags from the analysis and the private session.
    void rebuildTitles();
    void measureTitles();
    void invalidateLayout();
    int textWidth(int width) const;
    // Whether the title needs more than one line at `textWidth`.
    bool titleWraps(int row, int textWidth) const;
    const Prepared& prepared(int row) const;
    int headHeight(int row, int textWidth) const;
    int detailHeight(int row, int textWidth) const;
    int cardHeight(int row, int textWidth) const;
    // Card tops at `width`, computed once per width and expansion change.
    void ensureLayout(int width) const;
    bool inHead(int row, const QPoint& pos) const;
    void paintCard(QPainter& painter, int row, const QRect& card) const;

    std::shared_ptr<const BackupBundleAnalysis> m_analysis;
    bool m_privateUnlocked = false;
    // Per row: the row that shows its note in the lists (the newest
    // revision, else the root, else the row itself).
    std::vector<std::size_t> m_noteRow;
    std::vector<bool> m_locked;
    std::vector<QString> m_titles;
    // The sum of the characters' advances; exact once `m_titleExact` is set.
    mutable std::vector<float> m_titleWidths;
    mutable std::vector<bool> m_titleExact;
    std::vector<bool> m_titleShaped; // scripts whose shaping changes widths
    QSet<int> m_expanded;
    Fonts m_fonts;
    QPixmap m_expandMore;
    QPixmap m_expandLess;
    int m_pressedRow = -1;

    mutable std::unordered_map<int, Prepared> m_prepared;
    mutable int m_preparedWidth = -1;
    mutable int m_layoutWidth = -1;
    mutable std::vector<int> m_tops; // one per card plus the end
    // The card tops at the width before.
    mutable int m_spareWidth = -1;
    mutable std::vector<int> m_spareTops;
};

} // namespace velkaris
