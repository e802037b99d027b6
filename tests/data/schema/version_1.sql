-- A database as the first release wrote it: entries without metadata,
-- revision link or uuid; no attachments, proofs, sync or mind-board tables.
CREATE TABLE "entries" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "title" TEXT NULL, "content" TEXT NOT NULL, "source" TEXT NOT NULL DEFAULT '', "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL);
CREATE TABLE "tags" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL);
CREATE TABLE "entry_tags" ("entry_id" INTEGER NOT NULL REFERENCES entries (id) ON DELETE CASCADE, "tag_id" INTEGER NOT NULL REFERENCES tags (id) ON DELETE CASCADE, PRIMARY KEY ("entry_id", "tag_id"));
INSERT INTO entries (title, content, source, created_at, updated_at) VALUES ('First', 'first note', '', 1700000000, 1700000000);
INSERT INTO entries (title, content, source, created_at, updated_at) VALUES (NULL, 'second note', 'share', 1700000100, 1700000200);
INSERT INTO tags (name) VALUES ('WORK');
INSERT INTO entry_tags (entry_id, tag_id) VALUES (1, 1);
PRAGMA user_version = 1;
