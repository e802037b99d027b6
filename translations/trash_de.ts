<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::TrashScreen</name>
    <message>
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>No entries in the trash.</source>
        <translation>Keine Einträge im Papierkorb.</translation>
    </message>
    <message>
        <source>Entries are kept for 30 days, then permanently deleted. The TRASH tag syncs across devices.</source>
        <translation>Einträge bleiben 30 Tage erhalten, danach werden sie endgültig gelöscht. Das TRASH-Tag synchronisiert sich über Geräte hinweg.</translation>
    </message>
</context>
<context>
    <name>velkaris::TrashEntryTile</name>
    <message>
        <source>Scheduled for permanent deletion</source>
        <translation>Zur endgültigen Löschung vorgesehen</translation>
    </message>
    <message>
        <source>1 day remaining</source>
        <translation>Noch 1 Tag</translation>
    </message>
    <message>
        <source>%1 days remaining</source>
        <translation>Noch %1 Tage</translation>
    </message>
    <message>
        <source>Trashed on </source>
        <translation>Gelöscht am </translation>
    </message>
    <message>
        <source>Entry restored.</source>
        <translation>Eintrag wiederhergestellt.</translation>
    </message>
    <message>
        <source>Delete permanently?</source>
        <translation>Endgültig löschen?</translation>
    </message>
    <message>
        <source>This entry and its attachments will be removed forever.</source>
        <translation>Dieser Eintrag und seine Anhänge werden unwiderruflich entfernt.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Entry permanently deleted.</source>
        <translation>Eintrag endgültig gelöscht.</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Delete permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
</context>
</TS>
