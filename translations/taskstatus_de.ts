<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::BackgroundTaskStatusLabel</name>
    <message>
        <source>Cancel sync?</source>
        <translation>Sync abbrechen?</translation>
    </message>
    <message>
        <source>plan</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>pack</source>
        <translation>Packen</translation>
    </message>
    <message>
        <source>encrypt</source>
        <translation>Verschl.</translation>
    </message>
    <message>
        <source>push</source>
        <translation>Hochladen</translation>
    </message>
    <message>
        <source>Listing remote files…</source>
        <translation>Remote-Dateien werden geladen…</translation>
    </message>
    <message>
        <source>pull</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>Aufräumen</translation>
    </message>
    <message>
        <source>Sync %1% · %2 · Backup %3% · %4</source>
        <translation>Sync %1 % · %2 · Backup %3 % · %4</translation>
    </message>
    <message>
        <source>Sync %1% · index · Backup %2% · %3</source>
        <translation>Sync %1 % · Index · Backup %2 % · %3</translation>
    </message>
    <message>
        <source>Sync %1% · ↓%2 ↑%3 · Backup %4% · %5</source>
        <translation>Sync %1 % · ↓%2 ↑%3 · Backup %4 % · %5</translation>
    </message>
    <message>
        <source>Auto-sync %1% · %2</source>
        <translation>Auto-Sync %1 % · %2</translation>
    </message>
    <message>
        <source>Auto-sync %1% · index only</source>
        <translation>Auto-Sync %1 % · nur Index</translation>
    </message>
    <message>
        <source>Auto-sync %1% · ↓%2 ↑%3</source>
        <translation>Auto-Sync %1 % · ↓%2 ↑%3</translation>
    </message>
    <message>
        <source>Auto-backup %1% · %2</source>
        <translation>Auto-Backup %1 % · %2</translation>
    </message>
</context>
<context>
    <name>velkaris::SyncCancelDialog</name>
    <message>
        <source>Cancel sync?</source>
        <translation>Sync abbrechen?</translation>
    </message>
    <message>
        <source>The current sync will stop. Changes not yet uploaded or downloaded may be incomplete.</source>
        <translation>Der laufende Sync wird gestoppt. Noch nicht hoch- oder heruntergeladene Änderungen können unvollständig bleiben.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop sync</source>
        <translation>Sync stoppen</translation>
    </message>
    <message>
        <source>Show planned entries</source>
        <translation>Geplante Einträge anzeigen</translation>
    </message>
    <message>
        <source>Download (%1)</source>
        <translation>Herunterladen (%1)</translation>
    </message>
    <message>
        <source>Upload (%1)</source>
        <translation>Hochladen (%1)</translation>
    </message>
    <message>
        <source>Remote entry (title unknown) · </source>
        <translation>Remote-Eintrag (Titel unbekannt) · </translation>
    </message>
</context>
</TS>
