#pragma once

// Checks a proof against the registry of the active proof chain, from a
// pasted proof package or from entry fields whose canonical hashes it
// recomputes. A package that carries the entry's text must match its own
// hashes before anything is asked of the chain. It stores nothing.

#include "core/blockchain/proof_chain_profile.h"
#include "core/di/provider_container.h"
#include "features/proof/domain/verify_proof_result.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velkaris {

class AppBarTitle;
class ProgressRing;

class VerifyProofScreen : public QWidget {
    Q_OBJECT
public:
    using Verify = std::function<QCoro::Task<VerifyProofResult>(ProofChainProfile, QString, QString,
                                                                std::optional<QString>)>;

    explicit VerifyProofScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // The registry question; the process's registry service unless replaced.
    void setVerifier(Verify verify) { m_verify = std::move(verify); }

    QPlainTextEdit* jsonInput() const { return m_json; }
    QPlainTextEdit* contentInput() const { return m_content; }
    QLineEdit* titleInput() const { return m_title; }
    QLineEdit* tagsInput() const { return m_tags; }
    QLineEdit* sourceInput() const { return m_source; }
    QPushButton* verifyJsonButton() const { return m_fromJson; }
    QPushButton* verifyFieldsButton() const { return m_fromFields; }
    bool isBusy() const { return m_busy; }
    // The result text (empty while none) and whether it reports success.
    QString message() const { return m_message.value_or(QString()); }
    std::optional<bool> verified() const { return m_verified; }

    QCoro::Task<> verifyFromJson();
    QCoro::Task<> verifyFromFields();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void redraw();
    void showOutcome(const VerifyProofResult& result, std::optional<std::int64_t> fallbackProofId);

    ProviderContainer& m_container;
    Verify m_verify;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::optional<bool> m_verified;

    AppBarTitle* m_appTitle;
    QLabel* m_intro;
    QPlainTextEdit* m_json;
    QPushButton* m_fromJson;
    QFrame* m_divider;
    QLabel* m_orLine;
    QPlainTextEdit* m_content;
    QLineEdit* m_title;
    QLineEdit* m_tags;
    QLineEdit* m_source;
    QPushButton* m_fromFields;
    ProgressRing* m_ring;
    QLabel* m_result;
};

} // namespace velkaris
