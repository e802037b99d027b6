#pragma once

// A captioned field for a password or PIN in a dialog's column: the caption
// in small type above, the field below with its characters hidden as bullets
// whatever the style's own choice, and the caption as its buddy. What may be
// typed (length, digits only) is the caller's to set.

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace velkaris {

// Adds caption and field to `layout`, owned by its widget; `caption` receives
// the caption label.
QLineEdit* addSecretField(QBoxLayout* layout, QLabel** caption);

} // namespace velkaris
