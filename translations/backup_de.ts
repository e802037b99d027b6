<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>BackupService</name>
    <message>
        <source>Save backup</source>
        <translation>Backup speichern</translation>
    </message>
    <message>
        <source>Open backup</source>
        <translation>Backup öffnen</translation>
    </message>
</context>
<context>
    <name>BackupExportFlow</name>
    <message>
        <source>Collect data</source>
        <translation>Daten sammeln</translation>
    </message>
    <message>
        <source>Read entries, tags, attachments, and proofs</source>
        <translation>Einträge, Tags, Anhänge und Proofs lesen</translation>
    </message>
    <message>
        <source>Encrypt backup</source>
        <translation>Backup verschlüsseln</translation>
    </message>
    <message>
        <source>Compress and protect the file with your password</source>
        <translation>Datei komprimieren und mit Ihrem Passwort schützen</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Choose a location and write the .tarvo file</source>
        <translation>Speicherort wählen und .tarvo-Datei schreiben</translation>
    </message>
</context>
<context>
    <name>BackupImportFlow</name>
    <message>
        <source>Read file</source>
        <translation>Datei lesen</translation>
    </message>
    <message>
        <source>Load the encrypted .tarvo file from storage</source>
        <translation>Verschlüsselte .tarvo-Datei vom Speicher laden</translation>
    </message>
    <message>
        <source>Decrypt backup</source>
        <translation>Backup entschlüsseln</translation>
    </message>
    <message>
        <source>Verify your password and open the backup contents</source>
        <translation>Passwort prüfen und Backup-Inhalt öffnen</translation>
    </message>
    <message>
        <source>Import entries</source>
        <translation>Einträge importieren</translation>
    </message>
    <message>
        <source>Write notes, tags, attachments, and proofs into the database</source>
        <translation>Notizen, Tags, Anhänge und Proofs in die Datenbank schreiben</translation>
    </message>
    <message>
        <source>Refresh views</source>
        <translation>Ansichten aktualisieren</translation>
    </message>
    <message>
        <source>Reload the home screen and lists after restore</source>
        <translation>Startseite und Listen nach der Wiederherstellung neu laden</translation>
    </message>
    <message>
        <source>Importing entry %1 of %2…</source>
        <translation>Eintrag %1 von %2 wird importiert…</translation>
    </message>
    <message>
        <source>Importing attachment %1 of %2…</source>
        <translation>Anhang %1 von %2 wird importiert…</translation>
    </message>
    <message>
        <source>Importing proof %1 of %2…</source>
        <translation>Nachweis %1 von %2 wird importiert…</translation>
    </message>
</context>
<context>
    <name>BackupTexts</name>
    <message>
        <source>%1 active · %2 in trash · %3 total</source>
        <translation>%1 aktiv · %2 im Papierkorb · %3 gesamt</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message numerus="yes">
        <source>%n notes in the app</source>
        <translation>
            <numerusform>%n Notiz in der App</numerusform>
            <numerusform>%n Notizen in der App</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n internal revision copies</source>
        <translation>
            <numerusform>%n interne Revisionskopie</numerusform>
            <numerusform>%n interne Revisionskopien</numerusform>
        </translation>
    </message>
    <message>
        <source>Backup too large: a backup file holds at most %1 of content. Leave out the trash or remove large attachments.</source>
        <translation>Backup zu groß: Eine Backup-Datei fasst höchstens %1 Inhalt. Papierkorb ausschließen oder große Anhänge entfernen.</translation>
    </message>
</context>
<context>
    <name>velkaris::BackupExportProgressDialog</name>
    <message>
        <source>Creating backup</source>
        <translation>Backup wird erstellt</translation>
    </message>
    <message>
        <source>Backup saved. You can close this now.</source>
        <translation>Backup gespeichert. Sie können dies schließen.</translation>
    </message>
</context>
<context>
    <name>velkaris::BackupImportProgressDialog</name>
    <message>
        <source>Restoring backup</source>
        <translation>Backup wird wiederhergestellt</translation>
    </message>
    <message>
        <source>Restore complete. You can close this now.</source>
        <translation>Wiederherstellung abgeschlossen. Sie können dies schließen.</translation>
    </message>
</context>
<context>
    <name>velkaris::BackupTimelineDialog</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>velkaris::BackupReadingDialog</name>
    <message>
        <source>Reading backup…</source>
        <translation>Backup wird gelesen…</translation>
    </message>
</context>
<context>
    <name>velkaris::BackupKnownFileCard</name>
    <message>
        <source>Analyze backup</source>
        <translation>Backup analysieren</translation>
    </message>
</context>
<context>
    <name>velkaris::BackupImportPreviewDialog</name>
    <message>
        <source>Backup contents</source>
        <translation>Backup-Inhalt</translation>
    </message>
    <message>
        <source>File: </source>
        <translation>Datei: </translation>
    </message>
    <message>
        <source>Exported </source>
        <translation>Erstellt am </translation>
    </message>
    <message>
        <source>Exported from Velkaris </source>
        <translation>Velkaris-Version beim Export: </translation>
    </message>
    <message>
        <source>Entries that already exist with the same content will be skipped.</source>
        <translation>Bereits vorhandene Einträge mit gleichem Inhalt werden übersprungen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message numerus="yes">
        <source>%n attachments</source>
        <translation>
            <numerusform>%n Anhang</numerusform>
            <numerusform>%n Anhänge</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n proofs</source>
        <translation>
            <numerusform>%n Nachweis</numerusform>
            <numerusform>%n Nachweise</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::BackupScreen</name>
    <message>
        <source>Backup</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>Create an encrypted .tarvo backup or restore from one. The same password is used for sync.</source>
        <translation>Verschlüsseltes .tarvo-Backup erstellen oder wiederherstellen. Dasselbe Passwort gilt auch für die Synchronisation.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Backup password</source>
        <translation>Backup-Passwort</translation>
    </message>
    <message>
        <source>Remember password on this device</source>
        <translation>Passwort auf diesem Gerät merken</translation>
    </message>
    <message>
        <source>Stored in the device keychain or encrypted app storage.</source>
        <translation>Wird im Geräte-Keychain bzw. verschlüsselt in der App gespeichert.</translation>
    </message>
    <message>
        <source>Include trash</source>
        <translation>Papierkorb einschließen</translation>
    </message>
    <message>
        <source>Turn off for a slimmer backup without deleted entries</source>
        <translation>Deaktivieren für ein schlankeres Backup ohne gelöschte Einträge</translation>
    </message>
    <message>
        <source>Last save location</source>
        <translation>Letzter Speicherort</translation>
    </message>
    <message>
        <source>No location saved yet — choose one when saving.</source>
        <translation>Noch kein Speicherort — beim Speichern wählen.</translation>
    </message>
    <message>
        <source>Automatic backup</source>
        <translation>Automatisches Backup</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Every hour</source>
        <translation>Stündlich</translation>
    </message>
    <message>
        <source>Every day</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>Every month</source>
        <translation>Monatlich</translation>
    </message>
    <message>
        <source>Runs while Velkaris is open. Keeps the two newest automatic backups; manual backups are never deleted.</source>
        <translation>Läuft, solange Velkaris geöffnet ist. Behält die zwei neuesten automatischen Backups; manuelle Backups werden nicht gelöscht.</translation>
    </message>
    <message>
        <source>Create backup</source>
        <translation>Backup erstellen</translation>
    </message>
    <message>
        <source>Select a .tarvo backup file. Entries that already exist (same content, tags, and creation time) are recognized and skipped — including when re-importing the same file.</source>
        <translation>Wählen Sie eine .tarvo-Backup-Datei. Bereits vorhandene Einträge (gleicher Inhalt, Tags und Erstellungszeit) werden erkannt und übersprungen — auch beim erneuten Import derselben Datei.</translation>
    </message>
    <message>
        <source>Known backups on this device</source>
        <translation>Bekannte Backups auf diesem Gerät</translation>
    </message>
    <message>
        <source>Choose backup file</source>
        <translation>Backup-Datei wählen</translation>
    </message>
    <message>
        <source>Analyze backup</source>
        <translation>Backup analysieren</translation>
    </message>
    <message>
        <source>Enter the backup password.</source>
        <translation>Bitte das Backup-Passwort eingeben.</translation>
    </message>
    <message>
        <source>Password must be at least 8 characters.</source>
        <translation>Passwort muss mindestens 8 Zeichen haben.</translation>
    </message>
    <message>
        <source>No entries to export.</source>
        <translation>Keine Einträge zum Exportieren.</translation>
    </message>
    <message>
        <source>Backup saved.</source>
        <translation>Backup gespeichert.</translation>
    </message>
    <message>
        <source>Wrong password or corrupted backup file.</source>
        <translation>Falsches Passwort oder beschädigte Backup-Datei.</translation>
    </message>
    <message>
        <source>Not a valid Velkaris backup.</source>
        <translation>Keine gültige Velkaris-Backup-Datei.</translation>
    </message>
    <message numerus="yes">
        <source>This backup will include %n entries</source>
        <translation>
            <numerusform>Dieses Backup enthält %n Eintrag</numerusform>
            <numerusform>Dieses Backup enthält %n Einträge</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 imported, %2</source>
        <translation>%1 importiert, %2</translation>
    </message>
    <message numerus="yes">
        <source>%n duplicates skipped.</source>
        <translation>
            <numerusform>%n Duplikat übersprungen.</numerusform>
            <numerusform>%n Duplikate übersprungen.</numerusform>
        </translation>
    </message>
</context>
</TS>
