#pragma once

// The prompt a developer hands to an assistant to have it write a demo CSV
// the importer accepts. It is not translated: assistants are asked in English
// and told which language the notes should be in.

#include "features/settings/domain/demo_csv_prompt_params.h"

#include <QString>

namespace velkaris {

class DemoCsvPromptBuilder {
public:
    static constexpr int kDefaultCount = 12;
    static QString build(const DemoCsvPromptParams& params);
};

} // namespace velkaris
