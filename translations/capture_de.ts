<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::CaptureLeaveDialog</name>
    <message>
        <source>Keep editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
    <message>
        <source>Keep as draft</source>
        <translation>Als Entwurf behalten</translation>
    </message>
    <message>
        <source>Discard unsaved changes?</source>
        <translation>Ungespeicherte Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>Keep the changes as a draft in the list, or discard them and restore the last saved version.</source>
        <translation>Behalte die Änderungen als Entwurf in der Liste, oder verwirf sie und stelle die zuletzt gespeicherte Version wieder her.</translation>
    </message>
    <message>
        <source>Discard changes</source>
        <translation>Änderungen verwerfen</translation>
    </message>
    <message>
        <source>Leave without saving?</source>
        <translation>Ohne Speichern verlassen?</translation>
    </message>
    <message>
        <source>Your text is kept as a draft in the list. You can finish it later. Delete the draft only if you want to throw it away.</source>
        <translation>Dein Text bleibt als Entwurf in der Liste. Du kannst ihn später fertigstellen. Lösche den Entwurf nur, wenn du ihn verwerfen willst.</translation>
    </message>
    <message>
        <source>Delete draft</source>
        <translation>Entwurf löschen</translation>
    </message>
    <message>
        <source>If you go back now, your edits will be lost.</source>
        <translation>Wenn du jetzt zurückgehst, gehen deine Änderungen verloren.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>velkaris::CaptureScreen</name>
    <message>
        <source>Content</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Note or shared text</source>
        <translation>Notiz oder geteilter Text</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Classification</source>
        <translation>Einordnung</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>Title (optional)</source>
        <translation>Titel (optional)</translation>
    </message>
    <message>
        <source>Short title</source>
        <translation>Kurzer Titel</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>e.g. URL or "Shared from browser"</source>
        <translation>z. B. URL oder „Geteilt aus Browser“</translation>
    </message>
    <message>
        <source>Open link</source>
        <translation>Link öffnen</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Tags are stored in uppercase automatically.</source>
        <translation>Tags werden automatisch in Großbuchstaben gespeichert.</translation>
    </message>
    <message>
        <source>Extract tags from content</source>
        <translation>Tags aus Inhalt extrahieren</translation>
    </message>
    <message>
        <source>Filled = existing · outlined = suggested</source>
        <translation>Gefüllt = vorhanden · Umrandet = vorgeschlagen</translation>
    </message>
    <message>
        <source>Technical details, e.g. share source (one per line)</source>
        <translation>Technische Angaben, z. B. Teilen-Quelle (eine pro Zeile)</translation>
    </message>
    <message>
        <source>Draft — tap Save when finished</source>
        <translation>Entwurf — zum Abschließen Speichern tippen</translation>
    </message>
    <message>
        <source>Create proof automatically when saving</source>
        <translation>Nachweis beim Speichern automatisch erstellen</translation>
    </message>
    <message>
        <source>Stores a digital fingerprint on the blockchain after save. No confidential data leaves your device.</source>
        <translation>Speichert nach dem Speichern einen digitalen Fingerabdruck auf der Blockchain. Keine vertraulichen Daten verlassen Ihr Gerät.</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>No files attached yet.</source>
        <translation>Noch keine Dateien angehängt.</translation>
    </message>
    <message>
        <source>Move to trash</source>
        <translation>In den Papierkorb</translation>
    </message>
    <message>
        <source>Restore from trash</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Delete permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
    <message>
        <source>Edit entry</source>
        <translation>Eintrag bearbeiten</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Extracting tags…</source>
        <translation>Tags werden extrahiert…</translation>
    </message>
    <message>
        <source>Analyzing link…</source>
        <translation>Link wird analysiert…</translation>
    </message>
    <message>
        <source>In trash · %1 days until permanent deletion</source>
        <translation>Im Papierkorb · noch %1 Tage bis zur endgültigen Löschung</translation>
    </message>
    <message>
        <source>In trash · scheduled for permanent deletion</source>
        <translation>Im Papierkorb · zur endgültigen Löschung vorgesehen</translation>
    </message>
    <message>
        <source>An editable copy was created. The proven original stays unchanged.</source>
        <translation>Bearbeitbare Kopie angelegt. Das bewiesene Original bleibt unverändert.</translation>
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
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Entry moved to trash.</source>
        <translation>Eintrag in den Papierkorb verschoben.</translation>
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
    <message>
        <source>Please enter content.</source>
        <translation>Bitte Inhalt eingeben.</translation>
    </message>
    <message>
        <source>Saved.</source>
        <translation>Gespeichert.</translation>
    </message>
    <message>
        <source>Saved. Proof submitted — confirmation in progress.</source>
        <translation>Gespeichert. Nachweis übermittelt — Bestätigung läuft.</translation>
    </message>
    <message>
        <source>Saved and proof created.</source>
        <translation>Gespeichert und Nachweis erstellt.</translation>
    </message>
    <message>
        <source>Saved, but proof could not be created: </source>
        <translation>Gespeichert, aber Nachweis konnte nicht erstellt werden: </translation>
    </message>
    <message>
        <source>Kept as draft.</source>
        <translation>Als Entwurf behalten.</translation>
    </message>
    <message>
        <source>The draft could not be kept.</source>
        <translation>Der Entwurf konnte nicht behalten werden.</translation>
    </message>
    <message>
        <source>PDF summary and tag suggestions added.</source>
        <translation>PDF-Zusammenfassung und Tag-Vorschläge hinzugefügt.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Text copied — paste in Slack or Mail with ⌘V if the share target stays empty.</source>
        <translation>Text kopiert — mit ⌘V in Slack oder Mail einfügen, falls das Ziel leer bleibt.</translation>
    </message>
    <message>
        <source>Could not open the share sheet.</source>
        <translation>Teilen-Dialog konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>velkaris::CaptureTagChip</name>
    <message>
        <source>Remove tag</source>
        <translation>Tag entfernen</translation>
    </message>
</context>
</TS>
