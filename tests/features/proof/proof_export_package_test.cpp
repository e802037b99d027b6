/*
 * Pins the JSON form of the proof export package and the rules by which it is read back. The
 * fixture configures a registry for Sepolia and another for Gnosis, because the package takes its
 * registry address from the configuration of the proof's chain. The export tests compare the
 * written text character by character and then parse it again to get an equal package. The import
 * table feeds hand-written JSON to the parser and separates gaps that are filled with defaults
 * from values that make the whole package unreadable.
 */
#include "core/blockchain/contract_config.h"
#include "features/proof/domain/proof_export_package.h"
#include "features/proof/domain/proof_import_parser.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

namespace velkaris::test {
namespace {

// The two addresses differ in their last digits only as far as needed to show a package that took
// the other chain's registry.
const QString kSepoliaRegistry = QStringLiteral("0x00000000000000000000000000000000000000aa");
const QString kGnosisRegistry = QStringLiteral("0x00000000000000000000000000000000000000bb");
// Stands for the content hash, not for the entry's text: 64 characters, the length of a SHA-256 in
// hex.
const QString kContent = QString(64, QLatin1Char('c'));
const QString kBinding = QString(64, QLatin1Char('b'));

// Both chains configured, each with its own registry.
class ExportPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = dir.file("chains.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("{\"proofChains\": {\"sepolia\": {\"VELKARIS_REGISTRY_ADDRESS\": \"%1\"}, "
                               "\"gnosis\": {\"VELKARIS_REGISTRY_ADDRESS\": \"%2\"}}}")
                    .arg(kSepoliaRegistry, kGnosisRegistry)
                    .toUtf8());
        f.close();
        qputenv(ContractConfig::kOverrideVariable, path.toUtf8());
        // The variable must be set and any earlier configuration dropped before the load below, or
        // the tests would see registries from somewhere else.
        ContractConfig::reset();
        syncWait(initContractConfig());
    }
    // Runs before dir is destroyed, so the variable doesn't go on naming a file in a directory
    // that is gone.
    void TearDown() override {
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }

    // An empty chainId stands for a record that doesn't say which chain it belongs to.
    static ProofRecord record(std::optional<std::int64_t> chainId) {
        ProofRecord r;
        r.id = 7;
        r.contentHash = kContent;
        r.bindingHash = kBinding;
        r.chainProofId = 42;
        r.submitterAddress = QStringLiteral("0x1111111111111111111111111111111111111111");
        // In milliseconds, to show that the fraction survives: this value is written as
        // 14:07:09.120Z. The creation time below is 13:56:40, so the two can't be confused.
        r.registeredAt = Instant::fromMillis(1709647629120);
        r.createdAt = Instant::fromSeconds(1709647000);
        r.status = ProofStatus::confirmed;
        r.chainId = chainId;
        return r;
    }

    TempDir dir;
};

TEST_F(ExportPackageTest, HashesOnlyIsExactToTheByte) {
    // Content, tags and source are passed in on purpose, although the flag is false; none of them
    // may appear in the output.
    const ProofExportPackage p =
        ProofExportPackage::fromProof(record(100), false, QStringLiteral("ignored"), std::nullopt, {"A"}, "");
    // Comparing the whole text also fixes the order of the keys, the indent of two spaces and the
    // absence of a final line break.
    EXPECT_EQ(p.toJsonString(),
              QStringLiteral("{\n"
                             "  \"specVersion\": 1,\n"
                             "  \"chainId\": 100,\n"
                             "  \"registryAddress\": \"%1\",\n"
                             "  \"proofId\": 42,\n"
                             "  \"contentHash\": \"%2\",\n"
                             "  \"bindingHash\": \"%3\",\n"
                             "  \"registeredAt\": \"2024-03-05T14:07:09.120Z\",\n"
                             "  \"submitterAddress\": \"0x1111111111111111111111111111111111111111\",\n"
                             "  \"verificationHint\": \"Recompute SHA-256 of canonical JSON (see "
                             "docs/entry-proof-spec.md) and call verifyForSubmitter(submitterAddress, contentHash, "
                             "bindingHash) on the registry.\"\n"
                             "}")
                  .arg(kGnosisRegistry, kContent, kBinding));
}

TEST_F(ExportPackageTest, WithTextKeepsOrderEscapesAndRawUmlauts) {
    ProofRecord r = record(std::nullopt); // stored before chains were recorded: a Sepolia proof
    // A proof without a chain id is written as proofId 0, so the key is still there.
    r.chainProofId.reset();
    r.registeredAt.reset(); // falls back to the creation time
    // The quotes, line break and tab must come out escaped, the umlaut and the slash as they are.
    // A missing title leaves its key out, whereas empty tags and an empty source are still
    // written.
    const ProofExportPackage p = ProofExportPackage::fromProof(
        r, true, QStringLiteral("Zeile \"eins\"\n\tÄrger/ok"), std::nullopt, {}, QString());
    EXPECT_EQ(p.toJsonString(),
              QStringLiteral("{\n"
                             "  \"specVersion\": 1,\n"
                             "  \"chainId\": 11155111,\n"
                             "  \"registryAddress\": \"%1\",\n"
                             "  \"proofId\": 0,\n"
                             "  \"contentHash\": \"%2\",\n"
                             "  \"bindingHash\": \"%3\",\n"
                             "  \"registeredAt\": \"2024-03-05T13:56:40.000Z\",\n"
                             "  \"submitterAddress\": \"0x1111111111111111111111111111111111111111\",\n"
                             "  \"content\": \"Zeile \\\"eins\\\"\\n\\tÄrger/ok\",\n"
                             "  \"tags\": [],\n"
                             "  \"source\": \"\",\n"
                             "  \"verificationHint\": \"%4\"\n"
                             "}")
                  .arg(kSepoliaRegistry, kContent, kBinding, QString::fromLatin1(ProofExportPackage::kVerificationHint)));

    // The tags are given as B, A to show that they keep their order and aren't sorted.
    const ProofExportPackage titled =
        ProofExportPackage::fromProof(record(100), true, "x", QStringLiteral("T"), {"B", "A"}, "web");
    const QString text = titled.toJsonString();
    EXPECT_TRUE(text.contains(QStringLiteral("  \"title\": \"T\",\n  \"tags\": [\n    \"B\",\n    \"A\"\n  ],\n"
                                             "  \"source\": \"web\",\n")))
        << text.toStdString();
    // What was written reads back as the same package.
    EXPECT_EQ(ProofImportParser::parse(text), titled);
    // This package has proof id 0, no title and empty tags, so the round trip covers the gaps as
    // well as the filled fields.
    EXPECT_EQ(ProofImportParser::parse(p.toJsonString()), p);
}

struct ImportCase {
    const char* name;
    const char* json;
    // When false, the parser must return nothing and the expected values below are not looked at.
    bool readable;
    std::int64_t chainId = 0;
    std::int64_t proofId = 0;
    const char* contentHash = "";
    // Set in cases whose JSON gives no registry address; it must then come from the configuration.
    bool sepoliaRegistry = false;
};

// Builds on the export fixture because the parser needs the configured registries to fill in a
// missing address.
class ImportTable : public ExportPackageTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportTable, ReadsLenientlyButRefusesWrongKinds) {
    const ImportCase& c = GetParam();
    const std::optional<ProofExportPackage> p = ProofImportParser::parse(QString::fromUtf8(c.json));
    // Stops the test on a mismatch, so the fields below are read only from a package that exists.
    ASSERT_EQ(p.has_value(), c.readable);
    if (!p) return;
    EXPECT_EQ(p->chainId, c.chainId);
    EXPECT_EQ(p->proofId, c.proofId);
    EXPECT_EQ(p->contentHash, QString::fromUtf8(c.contentHash));
    if (c.sepoliaRegistry) {
        // With no chain id in the JSON the package counts as a Sepolia proof, and the registry
        // address follows that chain.
        EXPECT_EQ(p->registryAddress, kSepoliaRegistry);
    }
}

// Absent and null fields get defaults, but registeredAt must be there and be a readable date.
// Kinds are treated unevenly, which the cases pin down: a proofId of 9.9 is cut to 9, while a
// specVersion of 1.5 is refused; a number as contentHash turns into its text, 12 into "12", while
// a proofId or chainId given as text is refused. Tags may mix texts, numbers and booleans, but an
// object among them makes the package unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportTable,
    ::testing::Values(
        ImportCase{"minimalIsSepolia", R"({"proofId":3,"registeredAt":"2024-01-01T00:00:00Z"})", true, 11155111, 3,
                   "", true},
        ImportCase{"nullsCountAsAbsent",
                   R"({"proofId":3,"registeredAt":"2024-01-01T00:00:00Z","chainId":null,"registryAddress":null,
                       "contentHash":null,"tags":null,"specVersion":null})",
                   true, 11155111, 3, "", true},
        ImportCase{"fractionalIdIsTruncated",
                   R"({"proofId":9.9,"registeredAt":"2024-01-01T00:00:00Z","chainId":100,"contentHash":"ab"})", true,
                   100, 9, "ab"},
        ImportCase{"numbersBecomeTheirText",
                   R"({"proofId":1,"registeredAt":"2024-01-01T00:00:00Z","contentHash":12,"tags":["A",2,true]})",
                   true, 11155111, 1, "12"},
        ImportCase{"proofIdAsText", R"({"proofId":"3","registeredAt":"2024-01-01T00:00:00Z"})", false},
        ImportCase{"noRegisteredAt", R"({"proofId":3})", false},
        ImportCase{"nullRegisteredAt", R"({"proofId":3,"registeredAt":null})", false},
        ImportCase{"unparsableDate", R"({"proofId":3,"registeredAt":"yesterday"})", false},
        ImportCase{"tagsNotAList", R"({"proofId":3,"registeredAt":"2024-01-01T00:00:00Z","tags":"A"})", false},
        ImportCase{"tagIsAnObject", R"({"proofId":3,"registeredAt":"2024-01-01T00:00:00Z","tags":[{}]})", false},
        ImportCase{"fractionalSpecVersion", R"({"proofId":3,"registeredAt":"2024-01-01T00:00:00Z","specVersion":1.5})",
                   false},
        ImportCase{"chainIdAsText", R"({"proofId":3,"registeredAt":"2024-01-01T00:00:00Z","chainId":"100"})", false},
        ImportCase{"contentIsAList", R"({"proofId":3,"registeredAt":"2024-01-01T00:00:00Z","content":[]})", false},
        ImportCase{"topLevelList", R"([{"proofId":3,"registeredAt":"2024-01-01T00:00:00Z"}])", false},
        ImportCase{"notJson", "proof #3", false}, ImportCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaris::test
