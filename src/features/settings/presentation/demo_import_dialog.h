#pragma once

// Chooses the source of a demo import (a packaged sample, or a CSV file with
// the assistant prompt for writing one) and whether the entries get the DEMO
// tag.

#include "features/settings/domain/demo_import_choice.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace velkaris {

class DemoImportDialog : public QDialog {
    Q_OBJECT
public:
    DemoImportDialog(DemoImportDialogMode mode, QWidget* parent);

    DemoImportDialogResult result() const;
    QCheckBox* demoTagBox() const { return m_demoTag; }
    QPlainTextEdit* promptField() const { return m_prompt; }
    QLineEdit* countField() const { return m_count; }
    QPlainTextEdit* themesField() const { return m_themes; }
    void selectSample(BundledDemoSample sample);

    static int sampleSize(BundledDemoSample sample);
    static QString assetPath(BundledDemoSample sample);

private:
    void refreshPrompt();
    void copyPrompt();

    DemoImportDialogMode m_mode;
    DemoImportDialogAction m_action = DemoImportDialogAction::cancelled;
    QButtonGroup* m_samples = nullptr;
    QCheckBox* m_demoTag;
    QPlainTextEdit* m_themes = nullptr;
    QLineEdit* m_count = nullptr;
    QLineEdit* m_language = nullptr;
    QLineEdit* m_focus = nullptr;
    QLineEdit* m_audience = nullptr;
    QLineEdit* m_tone = nullptr;
    QPlainTextEdit* m_prompt = nullptr;
};

} // namespace velkaris
