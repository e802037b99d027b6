// Naming, typing and size rules of stored attachments.

#include "core/attachments/attachment_storage.h"
#include "core/entry/attachment_dedupe.h"
#include "core/attachments/attachment_kind.h"
#include "core/attachments/image_attachment_policy.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// Input width and height, then the expected width and height.
struct FitCase {
    int w, h, ew, eh;
};

class FitLongEdge : public ::testing::TestWithParam<FitCase> {};

// Calls fitLongEdge without an explicit limit, so the cases also pin the default long edge of 1200
// pixels.
TEST_P(FitLongEdge, KeepsLongEdgeWithinLimit) {
    const FitCase c = GetParam();
    EXPECT_EQ(ImageAttachmentPolicy::fitLongEdge(c.w, c.h), QSize(c.ew, c.eh));
}

// The factor is 1200 divided by the longer side: 4000 x 3000 is scaled by 0.3 to 1200 x 900. Sizes
// already within the limit are not enlarged, and a size with a zero side comes back unchanged even
// when the other side exceeds the limit.
INSTANTIATE_TEST_SUITE_P(Sizes, FitLongEdge,
                         ::testing::Values(FitCase{4000, 3000, 1200, 900}, FitCase{3000, 4000, 900, 1200},
                                           FitCase{1200, 1200, 1200, 1200}, FitCase{800, 600, 800, 600},
                                           FitCase{5000, 1, 1200, 1},       // clamped up to one pixel
                                           FitCase{1201, 1201, 1200, 1200}, FitCase{0, 5000, 0, 5000},
                                           FitCase{2401, 1000, 1200, 500},  // 499.79 rounds to 500
                                           FitCase{1000, 2400, 500, 1200})); // exactly half stays half

TEST(AttachmentNames, WebpDisplayNameAndLogicalKey) {
    // Only the part after the last dot is replaced. A leading dot belongs to the name, so .hidden
    // gains an extension instead of losing its whole name.
    const std::vector<std::pair<QString, QString>> webp{{"holiday.jpeg", "holiday.webp"},
                                                        {"archive.tar.gz", "archive.tar.webp"},
                                                        {".hidden", ".hidden.webp"},
                                                        {"README", "README.webp"},
                                                        {"Photo.JPG", "Photo.webp"}};
    for (const auto& [in, out] : webp) EXPECT_EQ(ImageAttachmentPolicy::webpDisplayFileName(in), out) << in.toStdString();

    // The key is the lower-cased name without its extension, so a photo and its WebP conversion
    // share one key: IMG_1.JPG and img_1.webp both give img_1.
    EXPECT_EQ(AttachmentDedupe::logicalImageKey("IMG_1.JPG"), "img_1");
    EXPECT_EQ(AttachmentDedupe::logicalImageKey("img_1.webp"), "img_1");
    EXPECT_EQ(AttachmentDedupe::logicalImageKey(".Hidden"), ".hidden");
    EXPECT_TRUE(ImageAttachmentPolicy::isStoredFormatMime("image/webp"));
    // The comparison is case-sensitive, so callers have to pass the MIME type in lower case.
    EXPECT_FALSE(ImageAttachmentPolicy::isStoredFormatMime("image/WEBP"));
}

TEST(AttachmentNames, ExtensionOfDisplayName) {
    // The extension is taken from the last path component, with both slash and backslash as
    // separators, and is lower-cased. A dot in a directory name or at the start of the file name
    // does not count: dir.d/file gives nothing, while x/.y.TXT gives .txt.
    const std::vector<std::pair<QString, QString>> cases{
        {"report.PDF", ".pdf"}, {"archive.tar.GZ", ".gz"}, {".profile", ""},     {"noext", ""},
        {"dir.d/file", ""},     {"C:\\a.b\\file", ""},     {"x/.y.TXT", ".txt"}, {"", ""}};
    for (const auto& [name, ext] : cases) EXPECT_EQ(AttachmentStorage::extensionOf(name), ext) << name.toStdString();
}

TEST(AttachmentTypes, MimeAndKindTables) {
    struct Row {
        const char* ext;
        const char* mime;
        const char* kind;
    };
    const Row rows[] = {
        {".jpg", "image/jpeg", "image"},
        {".jpeg", "image/jpeg", "image"},
        {".heic", "image/heic", "image"},
        {".pdf", "application/pdf", "document"},
        {".md", "text/markdown", "document"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "document"},
        {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation", "document"},
        {".odt", "application/vnd.oasis.opendocument.text", "document"},
        {".svg", "application/octet-stream", "other"},
        {".PDF", "application/octet-stream", "other"}, // the caller lower-cases first
        {"", "application/octet-stream", "other"},
    };
    // The kind is derived from the MIME type just found, so an unknown extension falls to
    // application/octet-stream and from there to other.
    for (const Row& r : rows) {
        const QString mime = AttachmentStorage::mimeForExtension(r.ext);
        EXPECT_EQ(mime, r.mime) << r.ext;
        EXPECT_EQ(AttachmentStorage::kindForMime(mime), r.kind) << r.ext;
    }
    // As a MIME type SVG is an image, although the .svg extension is not in the table above and so
    // ends up as other. It is also left out of optimisation, unlike HEIC.
    EXPECT_EQ(AttachmentStorage::kindForMime("image/svg+xml"), "image");
    EXPECT_EQ(AttachmentStorage::kindForMime("application/zip"), "other");
    EXPECT_FALSE(AttachmentStorage::isOptimizableImageMime("image/svg+xml"));
    EXPECT_TRUE(AttachmentStorage::isOptimizableImageMime("image/heic"));
}

// Either argument can decide: the kind image is enough even with a generic MIME type, and a
// document counts when its MIME type is image/png. An SVG type under the kind other does not.
TEST(AttachmentTypes, ImageAttachmentKind) {
    EXPECT_TRUE(isImageAttachmentKind("document", "image/png"));
    EXPECT_TRUE(isImageAttachmentKind("image", "application/octet-stream"));
    EXPECT_FALSE(isImageAttachmentKind("other", "image/svg+xml"));
    EXPECT_FALSE(isImageAttachmentKind("document", "application/pdf"));
}

// Pairs a stored name with whether it may be used as a file directly inside the attachments
// folder.
class StoredNameSafety : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(StoredNameSafety, OnlyPlainFileNamesResolve) {
    const auto [name, safe] = GetParam();
    const AttachmentStorage storage("/data/docs");
    EXPECT_EQ(AttachmentStorage::isSafeRelativePath(QString::fromUtf8(name)), safe);
    // An unsafe name resolves to an empty path, so callers must test for empty before opening a
    // file. A safe one is appended unchanged below the attachments folder.
    const QString resolved = storage.resolve(QString::fromUtf8(name));
    if (safe) {
        EXPECT_EQ(resolved, "/data/docs/attachments/" + QString::fromUtf8(name));
    } else {
        EXPECT_TRUE(resolved.isEmpty());
    }
}

// Two dots are refused only as the whole name or as a path part, so a..b passes while .. does not.
// Separators of either kind are refused wherever they stand, including a trailing slash.
INSTANTIATE_TEST_SUITE_P(
    Names, StoredNameSafety,
    ::testing::Values(std::pair{"0f8e2c1a-1b2c-4d3e-8f90-123456789abc.webp", true}, std::pair{"notes.txt", true},
                      std::pair{".hidden", true}, std::pair{"a..b", true}, std::pair{"", false},
                      std::pair{".", false}, std::pair{"..", false}, std::pair{"../key.enc", false},
                      std::pair{"sub/file.pdf", false}, std::pair{"/etc/passwd", false},
                      std::pair{"..\\..\\x.pdf", false}, std::pair{"file.pdf/", false}));

// Kept apart from the table because its names are C strings, which would end at the NUL and test
// only the harmless a.
TEST(StoredNameSafety, RejectsEmbeddedNul) {
    EXPECT_FALSE(AttachmentStorage::isSafeRelativePath(QString("a") + QChar(0) + "b"));
}

} // namespace
} // namespace velkaris
