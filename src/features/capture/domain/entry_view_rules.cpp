/*
 * Settles what the entry view shows and where it moves, without keeping any state: each answer
 * depends on the arguments alone. A sideways speed goes through navigationStep, and the step it
 * gives goes to navigationTarget, which looks it up in the list of ids and gives none for a step
 * of 0, so a weak fling needs no test in between. The developer rows are built from the entry and,
 * when there is one, its proof record.
 */
#include "features/capture/domain/entry_view_rules.h"

#include "core/tags/tag_utils.h"
#include "core/url/url_utils.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/markdown_escapes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace velkaris {

EntryContentKind EntryViewRules::contentKind(const QStringList& tags, bool birthday) {
    if (SystemTags::isSystemEntry(tags))
        return EntryContentKind::json;
    if (tags.contains(QStringLiteral("TODO")))
        return EntryContentKind::todo;
    if (birthday)
        return EntryContentKind::birthday;
    return EntryContentKind::markdown;
}

QString EntryViewRules::prettyJsonIfPossible(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return text;
    const QByteArray bytes = trimmed.toUtf8();
    // ordered_json keeps an object's keys in the order they were written. The last argument turns
    // exceptions off, so bad input gives a discarded value, tested below, instead of a throw. A
    // bare value is JSON too: " 12 " comes back as "12".
    const nlohmann::ordered_json parsed =
        nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded())
        return text;
    // Characters that are not valid UTF-8 cannot occur: the text came from a QString.
    return QString::fromStdString(
        parsed.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<QString> EntryViewRules::entryUrl(const Entry& entry) {
    return UrlUtils::findUrlInTexts({entry.source, MarkdownEscapes::unescape(entry.content), entry.title});
}

bool EntryViewRules::hasDetails(const EntryWithTags& entry) {
    return !entry.entry.source.trimmed().isEmpty() || !entry.tags.isEmpty() ||
           !entry.entry.metadata.trimmed().isEmpty();
}

int EntryViewRules::navigationStep(double velocity) {
    // Both limits belong to the fling: −250 gives 1, −249.9 gives 0 and 250 gives −1.
    if (velocity <= -kFlingVelocity)
        return 1;
    if (velocity >= kFlingVelocity)
        return -1;
    return 0;
}

std::optional<std::int64_t> EntryViewRules::navigationTarget(const std::vector<std::int64_t>& ids,
                                                             std::int64_t rootId, int step) {
    const auto it = std::find(ids.begin(), ids.end(), rootId);
    if (it == ids.end() || step == 0)
        return std::nullopt;
    // Signed arithmetic lets a step before the first id show up as −1 instead of wrapping round.
    // With ids {7, 5, 3} and root 5, step 1 gives 3 and step −1 gives 7; from 3, step 1 reaches
    // index 3 and gives none.
    const std::ptrdiff_t target = (it - ids.begin()) + step;
    if (target < 0 || target >= std::ptrdiff_t(ids.size()))
        return std::nullopt;
    return ids[std::size_t(target)];
}

QString EntryViewRules::proofStatusName(ProofStatus status) {
    switch (status) {
    case ProofStatus::pending:
        return QStringLiteral("pending");
    case ProofStatus::confirmed:
        return QStringLiteral("confirmed");
    case ProofStatus::failed:
        return QStringLiteral("failed");
    case ProofStatus::stale:
        return QStringLiteral("stale");
    }
    // Reached only by a value outside the four cases above, which then reads as failed.
    return QStringLiteral("failed");
}

std::vector<std::pair<QString, QString>>
EntryViewRules::developerRows(const Entry& visible, std::int64_t rootId, const QString& fingerprint,
                              const std::optional<ProofRecord>& proof) {
    // Rows appear in the order of the add calls. Ids go through QString::number and so are listed
    // even when 0, while an absent optional becomes an empty string, which add drops.
    std::vector<std::pair<QString, QString>> rows;
    auto add = [&rows](const char* label, const QString& value) {
        if (!value.isEmpty())
            rows.emplace_back(QString::fromLatin1(label), value);
    };
    auto number = [](std::optional<std::int64_t> value) {
        return value ? QString::number(*value) : QString();
    };
    add("Local id", QString::number(visible.id));
    add("Root id", QString::number(rootId));
    add("UUID", visible.uuid.value_or(QString()));
    add("Revision of", number(visible.derivedFromEntryId));
    add("Created at", IsoUtcText::format(visible.createdAt));
    add("Updated at", IsoUtcText::format(visible.updatedAt));
    add("Content fingerprint", fingerprint);
    if (proof) {
        add("Proof status", proofStatusName(proof->status));
        add("Proof id", QString::number(proof->id));
        add("Content hash", proof->contentHash);
        add("Binding hash", proof->bindingHash);
        add("Canonical version", QString::number(proof->canonicalVersion));
        add("Chain proof id", number(proof->chainProofId));
        add("Submitter", proof->submitterAddress);
        add("UserOp hash", proof->userOpHash.value_or(QString()));
        add("Tx hash", proof->txHash.value_or(QString()));
        add("Registered at", proof->registeredAt ? IsoUtcText::format(*proof->registeredAt) : QString());
    }
    return rows;
}

} // namespace velkaris
