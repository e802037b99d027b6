<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>velkaris::SyncScreen</name>
    <message numerus="yes">
        <source>Pushed %n entries</source>
        <translation>
            <numerusform>Pushed %n entry</numerusform>
            <numerusform>Pushed %n entries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n duplicates skipped</source>
        <translation>
            <numerusform>%n duplicate skipped</numerusform>
            <numerusform>%n duplicates skipped</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::CloudSyncProgressDialog</name>
    <message numerus="yes">
        <source>%n entries imported</source>
        <translation>
            <numerusform>%n entry imported</numerusform>
            <numerusform>%n entries imported</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::RecentEntriesList</name>
    <message numerus="yes">
        <source>%n duplicates</source>
        <translation>
            <numerusform>%n duplicate</numerusform>
            <numerusform>%n duplicates</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::EntryListSheet</name>
    <message numerus="yes">
        <source>%n · Entries</source>
        <translation>
            <numerusform>%n · Entry</numerusform>
            <numerusform>%n · Entries</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::TodoStatsHeader</name>
    <message numerus="yes">
        <source>%n lists</source>
        <translation>
            <numerusform>%n list</numerusform>
            <numerusform>%n lists</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n tasks</source>
        <translation>
            <numerusform>%n task</numerusform>
            <numerusform>%n tasks</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::BackupScreen</name>
    <message numerus="yes">
        <source>This backup will include %n entries</source>
        <translation>
            <numerusform>This backup will include %n entry</numerusform>
            <numerusform>This backup will include %n entries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n duplicates skipped.</source>
        <translation>
            <numerusform>%n duplicate skipped.</numerusform>
            <numerusform>%n duplicates skipped.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BackupTexts</name>
    <message numerus="yes">
        <source>%n notes in the app</source>
        <translation>
            <numerusform>%n note in the app</numerusform>
            <numerusform>%n notes in the app</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n internal revision copies</source>
        <translation>
            <numerusform>%n internal revision copy</numerusform>
            <numerusform>%n internal revision copies</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::EntriesCleanupRunDialog</name>
    <message numerus="yes">
        <source>Checked %n entries, updated %1.</source>
        <translation>
            <numerusform>Checked %n entry, updated %1.</numerusform>
            <numerusform>Checked %n entries, updated %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::BackupImportPreviewDialog</name>
    <message numerus="yes">
        <source>%n attachments</source>
        <translation>
            <numerusform>%n attachment</numerusform>
            <numerusform>%n attachments</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n proofs</source>
        <translation>
            <numerusform>%n proof</numerusform>
            <numerusform>%n proofs</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::BackupAnalysisEntryList</name>
    <message numerus="yes">
        <source>%n attachments</source>
        <translation>
            <numerusform>%n attachment</numerusform>
            <numerusform>%n attachments</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n proofs</source>
        <translation>
            <numerusform>%n proof</numerusform>
            <numerusform>%n proofs</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::BackupAnalyzeScreen</name>
    <message numerus="yes">
        <source>%n tags</source>
        <translation>
            <numerusform>%n tag</numerusform>
            <numerusform>%n tags</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments (%1)</source>
        <translation>
            <numerusform>%n attachment (%1)</numerusform>
            <numerusform>%n attachments (%1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments include embedded file bytes</source>
        <translation>
            <numerusform>%n attachment includes embedded file bytes</numerusform>
            <numerusform>%n attachments include embedded file bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n proofs</source>
        <translation>
            <numerusform>%n proof</numerusform>
            <numerusform>%n proofs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries with proof metadata</source>
        <translation>
            <numerusform>%n entry with proof metadata</numerusform>
            <numerusform>%n entries with proof metadata</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n root entries with revisions (max %1 per root)</source>
        <translation>
            <numerusform>%n root entry with revisions (max %1 per root)</numerusform>
            <numerusform>%n root entries with revisions (max %1 per root)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n revision rows reference a missing parent entry</source>
        <translation>
            <numerusform>%n revision row references a missing parent entry</numerusform>
            <numerusform>%n revision rows reference a missing parent entry</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments reference a missing entry</source>
        <translation>
            <numerusform>%n attachment references a missing entry</numerusform>
            <numerusform>%n attachments reference a missing entry</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n duplicate UUID values</source>
        <translation>
            <numerusform>%n duplicate UUID value</numerusform>
            <numerusform>%n duplicate UUID values</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries without UUID</source>
        <translation>
            <numerusform>%n entry without UUID</numerusform>
            <numerusform>%n entries without UUID</numerusform>
        </translation>
    </message>
</context>
</TS>
