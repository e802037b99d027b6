// The attachments folder: stored names, types, optimised pictures, clean-up
// and the refusal of stored names that leave the folder.

#include "core/attachments/attachment_storage.h"
#include "core/attachments/image_metadata.h"
#include "support/test_support.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace velkaris {
namespace {

using test::syncWait;

// Imports, replaces and deletes attachments in a temporary folder, then checks both the returned
// StoredFile and the bytes on disk. Sources are written beside the storage folder and handed to an
// import; the result's relativePath goes back through resolve to read what was kept. The deletion
// tests plant files straight into the folder instead, so that they can choose the names. Each
// asynchronous call is waited for with syncWait before the disk is looked at. The pattern accepts
// a lower-case version 4 UUID with an optional lower-case extension.
const QRegularExpression kUuidName(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}(\\.[a-z0-9]+)?$"));

class AttachmentStorageTest : public ::testing::Test {
protected:
    // Declared before storage because members are initialised in order and storage reads
    // dir.path().
    test::TempDir dir;
    AttachmentStorage storage{dir.path()};

    // Returns the full path that importFile needs. The QFile closes when it goes out of scope, so
    // the bytes are on disk before an import opens them.
    QString writeSource(const QString& name, const QByteArray& bytes) {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // A file that cannot be opened records a failure and yields an empty array; the test itself
    // goes on.
    QByteArray stored(const StoredFile& file) {
        QFile f(storage.resolve(file.relativePath));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.relativePath.toStdString();
        return f.readAll();
    }
    // Bypasses the import, so the name stays as given instead of becoming a UUID. The folder is
    // made first because constructing the storage does not create it. ASSERT_TRUE needs a void
    // function, and a failure here leaves only put, not the calling test.
    void put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(storage.folderPath());
        QFile f(QDir(storage.folderPath()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(AttachmentStorageTest, PhotoIsStoredAsOptimisedWebp) {
    // The stored pixels are 2000x1500 with orientation 6. Turned they are 1500x2000, and scaling
    // by 1200/2000 = 0.6 gives the 900x1200 expected below.
    const QByteArray jpeg =
        test::jpegWithMetadata(test::photoLike(2000, 1500), test::sampleExif(), test::sampleIcc());
    const QString source = writeSource("Photo.JPG", jpeg);

    const StoredFile file = syncWait(storage.importFile(source, "Photo.JPG"));
    EXPECT_TRUE(kUuidName.match(file.relativePath).hasMatch()) << file.relativePath.toStdString();
    EXPECT_TRUE(file.relativePath.endsWith(".webp"));
    EXPECT_EQ(file.fileName, "Photo.webp");
    EXPECT_EQ(file.mimeType, "image/webp");
    EXPECT_EQ(file.kind, "image");

    const QByteArray bytes = stored(file);
    // The size is that of the WebP on disk, not of the JPEG that came in.
    EXPECT_EQ(file.sizeBytes, bytes.size());
    // Taken upright (orientation 6): stored upright, with orientation 1.
    EXPECT_EQ(ImageAttachmentOptimizer::readDimensions(bytes), QSize(900, 1200));
    const ImageMetadata meta = ImageMetadata::read(bytes);
    // Comparing the whole block shows that its other entry, Software, survives and that only the
    // orientation value changed from 6 to 1.
    EXPECT_EQ(meta.exif, test::exifWithOrientation(1));
    EXPECT_EQ(meta.icc, test::sampleIcc());
    EXPECT_TRUE(bytes.contains("VP8L")); // the lossless bitstream
    EXPECT_EQ(QDir(storage.folderPath()).entryList(QDir::Files).size(), 1); // the source was not copied
}

TEST_F(AttachmentStorageTest, FilesAreTypedByDisplayName) {
    struct Case {
        QString name;
        QString suffix;
        QString mime;
        QString kind;
    };
    // The suffix is lower-cased for the stored name while the display name keeps its case. The
    // leading dot of ".profile" starts no extension, so that file gets no suffix.
    const Case cases[] = {
        {"report.PDF", ".pdf", "application/pdf", "document"},
        {"drawing.svg", ".svg", "application/octet-stream", "other"},
        {"Makefile", "", "application/octet-stream", "other"},
        {".profile", "", "application/octet-stream", "other"},
        {"broken.heic", ".heic", "image/heic", "image"}, // not decodable here: stored unchanged
    };
    for (const Case& c : cases) {
        const QByteArray content = "content of " + c.name.toUtf8();
        // The source on disk is called "src" in every round, so the type can come only from the
        // display name. Reusing the path works because syncWait ends one import before the next
        // round overwrites the file.
        const StoredFile file = syncWait(storage.importFile(writeSource("src", content), c.name));
        EXPECT_TRUE(kUuidName.match(file.relativePath).hasMatch()) << c.name.toStdString();
        // A UUID has 32 hex digits and 4 hyphens, so ".pdf" makes 40 characters and "Makefile"
        // stays at 36. For an empty suffix endsWith is true of any name; this length check is what
        // rules out a stray extension.
        EXPECT_EQ(file.relativePath.size(), 36 + c.suffix.size());
        EXPECT_TRUE(file.relativePath.endsWith(c.suffix));
        EXPECT_EQ(file.fileName, c.name);
        EXPECT_EQ(file.mimeType, c.mime);
        EXPECT_EQ(file.kind, c.kind);
        EXPECT_EQ(file.sizeBytes, content.size());
        EXPECT_EQ(stored(file), content);
    }
}

TEST_F(AttachmentStorageTest, ImportBytesChoosesMimeAndKeepsAnimations) {
    // The MIME type passed in decides here: the same name given to importFile above, which takes
    // no type, ends as application/octet-stream and "other".
    const StoredFile svg = syncWait(storage.importBytes("<svg/>", "drawing.svg", "image/svg+xml"));
    EXPECT_EQ(svg.mimeType, "image/svg+xml");
    EXPECT_EQ(svg.kind, "image");
    EXPECT_TRUE(svg.relativePath.endsWith(".svg"));
    EXPECT_EQ(stored(svg), "<svg/>");

    // An empty type, or one without a slash such as "markdown", gives way to the type for the .md
    // suffix. A well-formed one wins over the name, so text/plain stays.
    EXPECT_EQ(syncWait(storage.importBytes("# x", "notes.md", "")).mimeType, "text/markdown");
    EXPECT_EQ(syncWait(storage.importBytes("# x", "notes.md", "markdown")).mimeType, "text/markdown");
    EXPECT_EQ(syncWait(storage.importBytes("# x", "notes.md", "text/plain")).mimeType, "text/plain");

    // An animation is stored as it came, every frame intact.
    const QByteArray gif = test::animatedGif();
    const StoredFile anim = syncWait(storage.importBytes(gif, "party.gif", "image/gif"));
    EXPECT_EQ(anim.mimeType, "image/gif");
    EXPECT_EQ(anim.fileName, "party.gif");
    EXPECT_TRUE(anim.relativePath.endsWith(".gif"));
    EXPECT_EQ(stored(anim), gif);

    QImage png(300, 200, QImage::Format_RGB32);
    png.fill(Qt::magenta);
    // At 300x200 the picture needs no scaling, yet it is still converted, and the display name
    // follows the new format.
    const StoredFile picture = syncWait(storage.importBytes(test::encoded(png, "PNG"), "shot.png", "image/png"));
    EXPECT_EQ(picture.fileName, "shot.webp");
    EXPECT_EQ(picture.mimeType, "image/webp");
}

TEST_F(AttachmentStorageTest, MissingSourceFailsWithFileError) {
    EXPECT_THROW(syncWait(storage.importFile(dir.file("gone.pdf"), "gone.pdf")), AttachmentStorageException);
    // For a path it cannot read, the optimiser returns no value instead of throwing, so a picture
    // name must still end in the storage's own exception.
    EXPECT_THROW(syncWait(storage.importFile(dir.file("gone.jpg"), "gone.jpg")), AttachmentStorageException);
}

TEST_F(AttachmentStorageTest, UnsafeStoredNamesNeverDeleteOutsideTheFolder) {
    // A victim beside the folder and one deeper inside it.
    writeSource("victim.txt", "keep");
    QDir().mkpath(storage.folderPath() + "/sub");
    QFile inner(storage.folderPath() + "/sub/inner.txt");
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    // The names try a parent step, an absolute path, a path into a subfolder, a folder, the parent
    // itself and a null string. Each call must also finish quietly, since an exception would fail
    // the test.
    for (const QString& name : {QString("../victim.txt"), dir.file("victim.txt"), QString("sub/inner.txt"),
                                QString("sub"), QString(".."), QString()}) {
        syncWait(storage.deleteFile(name));
    }
    EXPECT_TRUE(QFile::exists(dir.file("victim.txt")));
    EXPECT_TRUE(QFile::exists(storage.folderPath() + "/sub/inner.txt"));

    // A plain name directly in the folder is deleted, which shows that the calls above refused
    // their names and that deleteFile does not simply do nothing.
    put("a.pdf", "x");
    syncWait(storage.deleteFile("a.pdf"));
    EXPECT_FALSE(QFile::exists(storage.resolve("a.pdf")));
    syncWait(storage.deleteFile("a.pdf")); // a missing file is no error
}

TEST_F(AttachmentStorageTest, DeletesUnreferencedFilesOnly) {
    put("keep.pdf", "12345");
    put("orphan-1.txt", "123");
    put("orphan-2.webp", "1234567");
    QDir().mkpath(storage.folderPath() + "/nested");
    QFile nested(storage.folderPath() + "/nested/deep.txt");
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
    nested.write("zz");
    nested.close();

    // nested/deep.txt is missing from the list and still is not counted: the clean-up looks only
    // at files directly in the folder.
    EXPECT_EQ(syncWait(storage.deleteUnreferencedFiles({"keep.pdf", "orphan-1.txt", "orphan-2.webp"})),
              (OrphanAttachmentCleanupResult{0, 0}));
    // The result holds the number of files deleted and their bytes: 3 for orphan-1.txt plus 7 for
    // orphan-2.webp make 10.
    EXPECT_EQ(syncWait(storage.deleteUnreferencedFiles({"keep.pdf"})), (OrphanAttachmentCleanupResult{2, 10}));
    EXPECT_TRUE(QFile::exists(storage.resolve("keep.pdf")));
    EXPECT_TRUE(QFile::exists(storage.folderPath() + "/nested/deep.txt"));
    // Unlike the clean-up, the size includes subfolders: 5 bytes of keep.pdf and 2 of deep.txt.
    EXPECT_EQ(syncWait(AttachmentStorage::folderSizeBytes(dir.path())), 7);

    syncWait(storage.deleteAllFiles());
    EXPECT_FALSE(QFile::exists(storage.resolve("keep.pdf")));
    EXPECT_TRUE(QFile::exists(storage.folderPath() + "/nested/deep.txt"));
}

TEST_F(AttachmentStorageTest, UndeletableFileIsNotCounted) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may delete in a read-only folder";
    put("stuck.txt", "abc");
    // Removing a file needs write permission on its folder, not on the file. Read and execute
    // stay, so the file can still be listed and found.
    QFile::setPermissions(storage.folderPath(), QFile::ReadOwner | QFile::ExeOwner);
    const OrphanAttachmentCleanupResult result = syncWait(storage.deleteUnreferencedFiles({}));
    // Restored before the check, so that the folder can be emptied again whatever the result.
    QFile::setPermissions(storage.folderPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result, (OrphanAttachmentCleanupResult{0, 0}));
}

TEST_F(AttachmentStorageTest, FolderSizeOfMissingFolderIsZeroAndCreatesNothing) {
    // The function is static and takes the base directory, not folderPath().
    EXPECT_EQ(syncWait(AttachmentStorage::folderSizeBytes(dir.path())), 0);
    EXPECT_FALSE(QFileInfo::exists(storage.folderPath()));
    // resolve only builds a path; neither the folder nor the file has to exist.
    EXPECT_TRUE(storage.resolve("x.pdf").startsWith(storage.folderPath() + "/"));
}

TEST_F(AttachmentStorageTest, ReplacementWritesNewWebpAndKeepsOld) {
    put("old.png", "old");
    QImage image(50, 40, QImage::Format_RGB32);
    image.fill(Qt::gray);
    auto optimised = syncWait(ImageAttachmentOptimizer().optimizeBytes(test::encoded(image, "PNG")));
    // An ASSERT, because the optional is dereferenced in the next step.
    ASSERT_TRUE(optimised.has_value());
    const StoredFile file = syncWait(storage.replaceOptimizedImage(*optimised, "scan.tar.png"));
    // Only the last suffix is exchanged, so "scan.tar" stays whole.
    EXPECT_EQ(file.fileName, "scan.tar.webp");
    EXPECT_EQ(file.sizeBytes, optimised->bytes.size());
    // The call is never told about old.png and removes nothing; deleting the replaced file is a
    // separate step.
    EXPECT_TRUE(QFile::exists(storage.resolve("old.png")));
    EXPECT_EQ(stored(file), optimised->bytes);
}

} // namespace
} // namespace velkaris
