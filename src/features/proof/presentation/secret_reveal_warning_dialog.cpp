// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "secret_reveal_warning_dialog.h"

#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

// Holds back the confirm button of a secret warning until a countdown has run out. A one-second
// timer calls tick(), which lowers m_counter and then calls retranslate(), and that derives the
// button's label and enabled state from the counter. Since the counter is the only state, a
// language change can rebuild the texts at any moment without restarting the wait. The dialog ends
// through accept() or reject(), and showSecretRevealWarningDialog reduces the result to a bool.
SecretRevealWarningDialog::SecretRevealWarningDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("secretRevealWarningDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setPixmap(FontIcon::pixmap(u"warning_amber", 26, KitColorScheme::of(this).error, devicePixelRatioF()));
    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    m_title->setFont(kitFont(KitTextRole::titleMedium, font()));
    titleRow->addWidget(m_icon, 0, Qt::AlignTop);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_body = new QLabel;
    m_body->setObjectName(QStringLiteral("secretRevealBody"));
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    // The label follows the width of the viewport, so its text wraps and only vertical scrolling
    // is needed when a translation runs long.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("secretRevealCancel"));
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("secretRevealConfirm"));
    m_confirm->setEnabled(false);
    m_cancel->setAutoDefault(false);
    m_confirm->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The counter is checked again here, so acceptance through this button depends on the
        // countdown itself and not only on the enabled state.
        if (m_counter == 0) accept();
    });

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &SecretRevealWarningDialog::tick);
    // A dismissed dialog may live on for a while before it is deleted; stopping the timer keeps it
    // from ticking in that time.
    connect(this, &QDialog::finished, m_timer, &QTimer::stop);
    m_timer->start();
    // Must come after the widgets exist, since it writes to them. It also gives the button its
    // first label, "Show in 10s".
    retranslate();
    resize(520, 440);
}

QString SecretRevealWarningDialog::bodyText() const { return m_body->text(); }

void SecretRevealWarningDialog::tick() {
    // Ten ticks take the counter from 10 to 0: nine pass through this branch, 10 to 9 down to 2 to
    // 1, and the tenth takes the next one and stops the timer. A further call finds 0, changes
    // nothing and so never goes negative.
    if (m_counter > 1) {
        --m_counter;
    } else if (m_counter == 1) {
        m_counter = 0;
        m_timer->stop();
    }
    // Runs after the counter has changed, because label and enabled state are read from it.
    retranslate();
}

void SecretRevealWarningDialog::retranslate() {
    setWindowTitle(tr("Handle this secret with extreme care"));
    m_title->setText(tr("Handle this secret with extreme care"));
    const QStringList bullets{
        tr("• Do not show it to anyone — not support staff, not friends, not Tarnweave."),
        tr("• Make sure nobody is looking over your shoulder (people nearby, cameras, screen sharing)."),
        tr("• Do not let anyone pressure or coerce you into revealing it."),
        tr("• Never store or publish it where others can access it (chat, email, cloud notes, screenshots, social "
           "media)."),
        tr("• Prefer writing it down offline and keeping that copy in a safe place."),
    };
    const QStringList blocks{
        tr("You are about to reveal your recovery phrase or private key. Anyone who sees or copies it can take full "
           "control of your proof identity."),
        bullets.join(QLatin1Char('\n')),
        tr("If you lose this secret, nobody can restore it for you — including Tarnweave. Velkaris cannot recover a "
           "lost recovery phrase or private key."),
        tr("Only continue if you understand these risks and still need to view it."),
    };
    // Blank lines separate the blocks, while the bullets were joined with single line breaks and
    // so stay together as one block.
    m_body->setText(blocks.join(QStringLiteral("\n\n")));
    m_cancel->setText(tr("Cancel"));
    // At 7 the button is disabled and reads "Show in 7s"; at 0 it is enabled and reads "Show
    // secret".
    m_confirm->setEnabled(m_counter == 0);
    m_confirm->setText(m_counter == 0 ? tr("Show secret") : tr("Show in %1s").arg(m_counter));
}

void SecretRevealWarningDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
    // The icon is a finished picture in the error colour and does not follow the palette by
    // itself, so it is drawn again.
    if (event->type() == QEvent::PaletteChange)
        m_icon->setPixmap(
            FontIcon::pixmap(u"warning_amber", 26, KitColorScheme::of(this).error, devicePixelRatioF()));
}

QCoro::Task<bool> showSecretRevealWarningDialog(QWidget* context) {
    auto* dialog = new SecretRevealWarningDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Rejecting or closing the dialog gives false. It deletes itself on closing, so the pointer is
    // not used after the wait.
    co_return co_await awaitDialogResult(dialog) == QDialog::Accepted;
}

} // namespace velkaris
