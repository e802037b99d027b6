#pragma once

// What the assistant prompt for writing a demo CSV asks for; empty texts and
// a count below 1 take the prompt builder's defaults.

#include <QString>

namespace velkaris {

struct DemoCsvPromptParams {
    QString themes;
    int count = 12;
    QString language;
    QString audience;
    QString tone;
    QString focusTags;
};

} // namespace velkaris
