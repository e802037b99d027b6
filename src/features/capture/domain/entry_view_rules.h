#pragma once

// The decisions of the entry view that need no widget: what kind of body an
// entry gets, which link it previews, whether it has details, which way a
// fling moves and which rows the developer section lists.

#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

enum class EntryContentKind { json, todo, birthday, markdown };

// What a shown body was built from: the view rebuilds it only when this changes.
struct EntryContentKey {
    EntryContentKind kind = EntryContentKind::markdown;
    std::int64_t entryId = 0;
    QString content;
    bool readOnly = false;
    bool operator==(const EntryContentKey&) const = default;
};

class EntryViewRules {
public:
    // A fling navigates once its horizontal speed reaches this many logical
    // pixels per second, in either direction.
    static constexpr double kFlingVelocity = 250.0;

    // The first kind that applies: system entries show their JSON, then
    // "TODO" (exact), then birthday entries, else the markdown body.
    static EntryContentKind contentKind(const QStringList& tags, bool birthday);

    // The trimmed text re-indented with two blanks per level when it parses
    // as JSON; any other text unchanged.
    static QString prettyJsonIfPossible(const QString& text);

    // The first web link of the entry's source, content and title, in that
    // order; the content is read as its text, without markdown's escapes.
    static std::optional<QString> entryUrl(const Entry& entry);

    // A source, tags or metadata to show.
    static bool hasDetails(const EntryWithTags& entry);

    // +1 (the next entry, updated earlier) for a fling to the left, −1 for
    // one to the right, 0 below the threshold.
    static int navigationStep(double velocity);

    // The id `step` places from `rootId` in `ids`; none when `rootId` is not
    // listed or the target lies outside the list.
    static std::optional<std::int64_t> navigationTarget(const std::vector<std::int64_t>& ids,
                                                        std::int64_t rootId, int step);

    // The developer section's rows, labels as shown, empty values left out.
    static std::vector<std::pair<QString, QString>> developerRows(const Entry& visible, std::int64_t rootId,
                                                                  const QString& fingerprint,
                                                                  const std::optional<ProofRecord>& proof);

    static QString proofStatusName(ProofStatus status);
};

} // namespace velkaris
