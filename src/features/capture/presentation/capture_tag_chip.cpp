// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "capture_tag_chip.h"

#include "core/tags/tag_utils.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace velkaris {

// The kind is worked out in the initializer list because look() switches on it and is already
// called below to decide whether a mark is needed. m_mark and m_remove stay null for kinds without
// them, and the other methods test for that. restyle() comes last since it colours the labels and
// the button made here.
CaptureTagChip::CaptureTagChip(const QString& tag, bool suggested, std::function<void()> onRemove,
                               QWidget* parent)
    : QFrame(parent), m_tag(tag), m_kind(kindOf(tag, suggested)) {
    setObjectName(QStringLiteral("captureTagChip"));
    auto* row = new QHBoxLayout(this);
    // The right margin is 12 where the text ends the chip and 4 where the 22 pixel remove button
    // follows and brings its own air.
    row->setContentsMargins(10, 4, m_kind == Kind::trash || m_kind == Kind::draft ? 12 : 4, 4);
    row->setSpacing(6);
    if (look().mark) {
        m_mark = new QLabel(this);
        m_mark->setFixedSize(16, 16);
        row->addWidget(m_mark);
    }
    m_text = new QLabel(tag, this);
    QFont f = kitFont(KitTextRole::bodySmall, font());
    f.setWeight(QFont::DemiBold);
    m_text->setFont(f);
    row->addWidget(m_text);
    if (m_kind != Kind::trash && m_kind != Kind::draft) {
        m_remove = new QToolButton(this);
        m_remove->setObjectName(QStringLiteral("removeTag"));
        m_remove->setAutoRaise(true);
        m_remove->setIconSize(QSize(14, 14));
        m_remove->setFixedSize(22, 22);
        m_remove->setCursor(Qt::PointingHandCursor);
        m_remove->setToolTip(tr("Remove tag"));
        // The callback is moved into the lambda, so the button's connection owns it and the
        // parameter is spent afterwards. An empty callback makes a click do nothing. For "TRASH"
        // and "DRAFT" this branch is skipped and the callback is dropped.
        connect(m_remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
            if (onRemove)
                onRemove();
        });
        row->addWidget(m_remove);
    }
    setFixedHeight(30);
    restyle();
}

// Upper-casing makes the match ignore case, so "trash" and "Trash" both count as the trash tag.
// The reserved tags are tested before `suggested` is looked at: a suggested "draft" is still
// Kind::draft and gets no remove button.
CaptureTagChip::Kind CaptureTagChip::kindOf(const QString& tag, bool suggested) {
    const QString upper = tag.toUpper();
    if (upper == TrashTag::kTag)
        return Kind::trash;
    if (upper == DraftTag::kTag)
        return Kind::draft;
    return suggested ? Kind::suggested : Kind::established;
}

// Computed afresh from the current colour scheme on each call and never cached, so painting and
// restyle() agree after a theme change.
CaptureTagChip::Look CaptureTagChip::look() const {
    const KitColorScheme& s = KitColorScheme::of(this);
    switch (m_kind) {
    case Kind::trash:
        return {s.errorContainerOrError(), s.error, 1, s.dark ? s.onSurface : s.error, "delete"};
    case Kind::draft:
        return {s.tertiaryContainerOrTertiary(), s.tertiaryOrSecondary(), 1, s.onSurface, "edit_note"};
    case Kind::suggested:
        return {s.surface, s.primary, 2, s.onSurface, "auto_awesome"};
    // Fill and border are the same colour, so no outline shows. The null mark is what keeps the
    // constructor from making a mark label.
    case Kind::established: {
        // The secondary container tone, derived like the kit's other containers.
        const QColor fill = s.dark ? blendColors(s.secondary, s.surface, 0.62)
                                   : blendColors(s.secondary, QColor(Qt::white), 0.82);
        return {fill, fill, 1, s.onSurface, nullptr};
    }
    }
    // The switch returns for each of the four kinds; this gives the function a value on the path
    // after it.
    return {};
}

void CaptureTagChip::setRemovable(bool removable) {
    if (m_remove)
        m_remove->setVisible(removable);
}

// The mark and the close icon are rendered in a fixed colour, so a new palette means rendering
// them again. Fill and border are drawn in paintEvent(), which update() schedules.
void CaptureTagChip::restyle() {
    const Look l = look();
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, l.text);
    m_text->setPalette(p);
    if (m_mark) {
        // The mark follows the text colour except on a suggested chip, where it takes the primary
        // colour of the outline.
        const QColor markColor = m_kind == Kind::suggested ? KitColorScheme::of(this).primary : l.text;
        m_mark->setPixmap(FontIcon::pixmap(QString::fromLatin1(l.mark), 16, markColor, devicePixelRatioF()));
    }
    if (m_remove)
        m_remove->setIcon(FontIcon::icon(QStringLiteral("close"), l.text));
    update();
}

void CaptureTagChip::paintEvent(QPaintEvent*) {
    const Look l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width would fall outside the widget and be
    // clipped. A border of 2 moves the path in by 1, a border of 1 by 0.5.
    const double inset = l.borderWidth / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    p.fillPath(path, l.fill);
    p.setPen(QPen(l.border, l.borderWidth));
    p.drawPath(path);
}

void CaptureTagChip::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // restyle() sets the palette of the text label, not of the chip, so it does not trigger this
    // event again.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace velkaris
