#include "shared/widgets/periodic_interval_dropdown.h"

#include "shared/widgets/kit_theme.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

namespace {

int indexOf(PeriodicInterval value) {
    for (int i = 0; i < int(PeriodicIntervalDropdown::kOrder.size()); ++i) {
        if (PeriodicIntervalDropdown::kOrder[i] == value) return i;
    }
    return 0;
}

} // namespace

PeriodicIntervalDropdown::PeriodicIntervalDropdown(Config config, QWidget* parent)
    : QWidget(parent), m_value(config.value), m_onChanged(std::move(config.onChanged)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_label = new QLabel(config.label, this);
    m_label->setFont(kitFont(KitTextRole::bodySmall, font()));
    layout->addWidget(m_label);

    m_combo = new QComboBox(this);
    m_combo->setAccessibleName(config.label);
    // A combo box takes the focus and changes its value on any wheel turn
    // over it: scrolling a settings page would change and store the
    // schedule passed on the way (and again after it was chosen, as it
    // keeps the focus). It is chosen from its list or with the keys.
    m_combo->setFocusPolicy(Qt::StrongFocus);
    m_combo->installEventFilter(this);
    m_label->setBuddy(m_combo);
    for (int i = 0; i < int(kOrder.size()); ++i) {
        m_combo->addItem(config.itemLabels[i], QVariant::fromValue(int(kOrder[i])));
    }
    m_combo->setCurrentIndex(indexOf(m_value));
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Dense: no extra height around the text.
    m_combo->setStyleSheet(QStringLiteral("QComboBox { padding-top: 2px; padding-bottom: 2px; }"));
    layout->addWidget(m_combo);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Without the flag the value stays visible, but nothing opens and no
    // callback is attached.
    m_combo->setEnabled(config.enabled);
    if (config.enabled) {
        connect(m_combo, &QComboBox::activated, this, [this](int index) {
            if (index < 0 || index >= int(kOrder.size())) return;
            m_value = kOrder[index];
            if (m_onChanged) m_onChanged(m_value);
        });
    }
}

bool PeriodicIntervalDropdown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_combo && event->type() == QEvent::Wheel) {
        // Passed on to the page beneath.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PeriodicIntervalDropdown::setValue(PeriodicInterval value) {
    m_value = value;
    m_combo->setCurrentIndex(indexOf(value));
}

} // namespace velkaris
