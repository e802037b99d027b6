// The draft and trash row looks share one shape; only their colour roles and
// fractions differ.

#include "shared/widgets/draft_entry_list_style.h"
#include "core/tags/tag_utils.h"
#include "shared/widgets/trashed_entry_list_style.h"

namespace velkaris {

namespace {

// Draft and trash rows both use these sizes and line heights, so changing one alters both looks.
constexpr int kTitlePx = 13;
constexpr int kCompactTitlePx = 12;
constexpr int kExtraLinePx = 11;
constexpr double kTitleLineHeight = 1.25;
constexpr double kExtraLineHeight = 1.2;

} // namespace

bool DraftEntryListStyle::isDraft(const QStringList& tags) { return DraftTag::isDraft(tags); }

// Colours both the row's accent bar and the leading icon, so the two change together.
QColor DraftEntryListStyle::accent(const KitColorScheme& s) { return withOpacity(s.tertiaryOrSecondary(), 0.85); }

// Dark schemes use a larger blend fraction, 0.48 against 0.38, between the same two colour roles.
QColor DraftEntryListStyle::background(const KitColorScheme& s) {
    return blendColors(s.highestContainerOrSurface(), s.tertiaryContainerOrTertiary(), s.dark ? 0.48 : 0.38);
}

QColor DraftEntryListStyle::dividerColor(const KitColorScheme& s) { return withOpacity(s.tertiaryOrSecondary(), 0.20); }

// Same role as the divider but at a higher opacity, 0.28 against 0.20, so the frame stands out
// more than the separators.
QColor DraftEntryListStyle::borderColor(const KitColorScheme& s) { return withOpacity(s.tertiaryOrSecondary(), 0.28); }

// Italic is set on the finished style because the shared builder is given only size, weight,
// colour and line height.
EntryRowTextStyle DraftEntryListStyle::titleStyle(const QFont& base, const KitColorScheme& s) {
    EntryRowTextStyle style =
        makeEntryRowTextStyle(base, kTitlePx, QFont::DemiBold, withOpacity(s.tertiaryOrSecondary(), 0.95), kTitleLineHeight);
    style.font.setItalic(true);
    return style;
}

// Starts from the full title style, so a change to its weight, slant or colour is made in one
// place; only the 12 px size is given here.
EntryRowTextStyle DraftEntryListStyle::compactTitleStyle(const QFont& base, const KitColorScheme& s) {
    return titleStyle(base, s).resized(kCompactTitlePx);
}

// Uses the title's weight but stays upright, smaller and fainter, at 0.78 opacity against 0.95.
EntryRowTextStyle DraftEntryListStyle::bannerStyle(const QFont& base, const KitColorScheme& s) {
    return makeEntryRowTextStyle(base, kExtraLinePx, QFont::DemiBold, withOpacity(s.tertiaryOrSecondary(), 0.78),
                                 kExtraLineHeight);
}

// Passes the accent function rather than a finished colour, since a colour can only be worked out
// once a scheme is known.
DraftEntryLeadingIcon::DraftEntryLeadingIcon(int size, QWidget* parent)
    : KitIconLabel(KitIcon::editNote, size, &DraftEntryListStyle::accent, parent) {}

bool TrashedEntryListStyle::isTrashed(const QStringList& tags) { return TrashTag::isTrashed(tags); }

QColor TrashedEntryListStyle::accent(const KitColorScheme& s) { return withOpacity(s.error, 0.82); }

// Follows the draft background's pattern with the error roles and lower fractions, 0.42 in dark
// schemes and 0.32 otherwise.
QColor TrashedEntryListStyle::background(const KitColorScheme& s) {
    return blendColors(s.highestContainerOrSurface(), s.errorContainerOrError(), s.dark ? 0.42 : 0.32);
}

QColor TrashedEntryListStyle::dividerColor(const KitColorScheme& s) { return withOpacity(s.error, 0.18); }

QColor TrashedEntryListStyle::borderColor(const KitColorScheme& s) { return withOpacity(s.error, 0.22); }

EntryRowTextStyle TrashedEntryListStyle::titleStyle(const QFont& base, const KitColorScheme& s) {
    EntryRowTextStyle style =
        makeEntryRowTextStyle(base, kTitlePx, QFont::Medium, withOpacity(s.error, 0.88), kTitleLineHeight);
    // The strike line has its own colour, at about half the text's opacity (0.45 against 0.88), so
    // the title stays readable beneath it.
    style.strikeColor = withOpacity(s.error, 0.45);
    return style;
}

EntryRowTextStyle TrashedEntryListStyle::compactTitleStyle(const QFont& base, const KitColorScheme& s) {
    return titleStyle(base, s).resized(kCompactTitlePx);
}

// Urgency changes only the colour, from 0.72 opacity to the plain error colour; size, weight and
// line height stay the same.
EntryRowTextStyle TrashedEntryListStyle::subtitleStyle(const QFont& base, const KitColorScheme& s, bool urgent) {
    return makeEntryRowTextStyle(base, kExtraLinePx, QFont::Medium, urgent ? s.error : withOpacity(s.error, 0.72),
                                 kExtraLineHeight);
}

// The size is fixed by the class here, whereas the draft icon takes it from its caller.
TrashedEntryLeadingIcon::TrashedEntryLeadingIcon(QWidget* parent)
    : KitIconLabel(KitIcon::deleteRounded, kSize, &TrashedEntryListStyle::accent, parent) {}

} // namespace velkaris
