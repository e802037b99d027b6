-- A database at version 3: entries with metadata, attachments, no proofs.
CREATE TABLE "entries" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "title" TEXT NULL, "content" TEXT NOT NULL, "metadata" TEXT NOT NULL DEFAULT '', "source" TEXT NOT NULL DEFAULT '', "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL);
CREATE TABLE "tags" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL);
CREATE TABLE "entry_tags" ("entry_id" INTEGER NOT NULL REFERENCES entries (id) ON DELETE CASCADE, "tag_id" INTEGER NOT NULL REFERENCES tags (id) ON DELETE CASCADE, PRIMARY KEY ("entry_id", "tag_id"));
CREATE TABLE "attachments" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "entry_id" INTEGER NOT NULL REFERENCES entries (id) ON DELETE CASCADE, "file_name" TEXT NOT NULL, "relative_path" TEXT NOT NULL, "mime_type" TEXT NOT NULL DEFAULT '', "kind" TEXT NOT NULL DEFAULT 'other', "size_bytes" INTEGER NOT NULL DEFAULT 0, "created_at" INTEGER NOT NULL);
INSERT INTO entries (title, content, metadata, source, created_at, updated_at) VALUES ('Kept', 'body', 'line', '', 1700000000, 1700000000);
INSERT INTO attachments (entry_id, file_name, relative_path, created_at) VALUES (1, 'a.pdf', 'x.pdf', 1700000000);
PRAGMA user_version = 3;
