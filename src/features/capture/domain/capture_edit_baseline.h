#pragma once

// The stored state of an entry opened for editing: what "Discard changes"
// writes back and what a real change is measured against.

#include <QString>
#include <QStringList>

namespace velkaris {

struct CaptureEditBaseline {
    QString content;  // the body exactly as stored
    QString metadata; // as stored, without its trash time line
    QString title;    // empty when the entry has none
    QString source;
    QStringList tags;
    bool operator==(const CaptureEditBaseline&) const = default;
};

} // namespace velkaris
