<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::EntryViewScreen</name>
    <message>
        <source>Entry</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>This is an edited copy. Switch to Proven to see the on-chain original.</source>
        <translation>Bearbeitete Kopie. Unter „Bewiesen“ siehst du das Original on-chain.</translation>
    </message>
    <message>
        <source>Read-only snapshot of the proven entry. Verification by lumivex.stateless.</source>
        <translation>Schreibgeschützter Snapshot des bewiesenen Eintrags. Verifiziert durch lumivex.stateless.</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Read once</source>
        <translation>1× gelesen</translation>
    </message>
    <message>
        <source>Read %1 times</source>
        <translation>%1× gelesen</translation>
    </message>
    <message>
        <source>Entry not found.</source>
        <translation>Eintrag nicht gefunden.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Delete permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
    <message>
        <source>Move to trash</source>
        <translation>In den Papierkorb</translation>
    </message>
    <message>
        <source>Update proof</source>
        <translation>Nachweis aktualisieren</translation>
    </message>
    <message>
        <source>Create proof</source>
        <translation>Nachweis erstellen</translation>
    </message>
    <message>
        <source>An editable copy was created. The proven original stays unchanged.</source>
        <translation>Bearbeitbare Kopie angelegt. Das bewiesene Original bleibt unverändert.</translation>
    </message>
    <message>
        <source>This proof action is currently unavailable.</source>
        <translation>Diese Nachweis-Aktion ist derzeit nicht verfügbar.</translation>
    </message>
    <message>
        <source>Could not open the share sheet.</source>
        <translation>Teilen-Dialog konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Text copied — paste in Slack or Mail with ⌘V if the share target stays empty.</source>
        <translation>Text kopiert — mit ⌘V in Slack oder Mail einfügen, falls das Ziel leer bleibt.</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Move to trash?</source>
        <translation>In den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>The entry will be kept in the trash for 30 days and can be restored. It syncs to your other devices via the TRASH tag.</source>
        <translation>Der Eintrag bleibt 30 Tage im Papierkorb und kann wiederhergestellt werden. Er synchronisiert sich über das TRASH-Tag mit anderen Geräten.</translation>
    </message>
    <message>
        <source>Entry moved to trash.</source>
        <translation>Eintrag in den Papierkorb verschoben.</translation>
    </message>
    <message>
        <source>Delete permanently?</source>
        <translation>Endgültig löschen?</translation>
    </message>
    <message>
        <source>This entry and its attachments will be removed forever. This cannot be undone.</source>
        <translation>Dieser Eintrag und seine Anhänge werden unwiderruflich entfernt.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Entry deleted.</source>
        <translation>Eintrag gelöscht.</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryViewModeControl</name>
    <message>
        <source>Current</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Proven</source>
        <translation>Bewiesen</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryPrivateLockedPanel</name>
    <message>
        <source>Private entry</source>
        <translation>Privater Eintrag</translation>
    </message>
    <message>
        <source>Content is hidden until you unlock with your PIN.</source>
        <translation>Inhalt bleibt verborgen, bis du mit deiner PIN entsperrst.</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Entsperren</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryDetailsSection</name>
    <message>
        <source>Classification &amp; metadata</source>
        <translation>Einordnung &amp; Metadaten</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>Metadaten</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryShareHistorySection</name>
    <message>
        <source>Unknown app</source>
        <translation>Unbekannte App</translation>
    </message>
    <message>
        <source>1 attachment</source>
        <translation>1 Anhang</translation>
    </message>
    <message>
        <source>%1 attachments</source>
        <translation>%1 Anhänge</translation>
    </message>
    <message>
        <source>No shares recorded yet.</source>
        <translation>Noch nicht geteilt.</translation>
    </message>
    <message>
        <source>Velkaris logs the app you chose in the share sheet. The recipient (person or channel) is not available from the system.</source>
        <translation>Velkaris speichert die App aus dem Teilen-Menü. Empfänger (Person oder Kanal) sind vom System nicht verfügbar.</translation>
    </message>
    <message>
        <source>Share history</source>
        <translation>Teilen-Verlauf</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryDevRow</name>
    <message>
        <source>Copied to clipboard</source>
        <translation>In Zwischenablage kopiert</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryDevDetailsSection</name>
    <message>
        <source>Developer info</source>
        <translation>Entwickler-Infos</translation>
    </message>
</context>
</TS>
