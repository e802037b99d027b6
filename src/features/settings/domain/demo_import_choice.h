#pragma once

// What the demo import dialog asks for and what it answers.

#include <optional>

namespace velkaris {

enum class BundledDemoSample { entries10, entries25, entries50 };
enum class DemoImportDialogMode { bundledSample, csvFile };
enum class DemoImportDialogAction { import, cancelled };

struct DemoImportDialogResult {
    DemoImportDialogAction action = DemoImportDialogAction::cancelled;
    bool addDemoTag = true;
    // Absent for a CSV file.
    std::optional<BundledDemoSample> sample;
};

} // namespace velkaris
