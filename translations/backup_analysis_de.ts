<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::BackupAnalyzeScreen</name>
    <message>
        <source>Analyze backup</source>
        <translation>Backup analysieren</translation>
    </message>
    <message>
        <source>Reload analysis</source>
        <translation>Analyse neu laden</translation>
    </message>
    <message>
        <source>Enable developer mode to view this screen.</source>
        <translation>Entwicklermodus aktivieren, um diesen Bildschirm anzuzeigen.</translation>
    </message>
    <message>
        <source>Decrypt a .tarvo file and inspect its contents without importing anything into this device.</source>
        <translation>Entschlüsselt eine .tarvo-Datei und zeigt den Inhalt an, ohne etwas auf dieses Gerät zu importieren.</translation>
    </message>
    <message>
        <source>Backup password</source>
        <translation>Backup-Passwort</translation>
    </message>
    <message>
        <source>Choose backup file</source>
        <translation>Backup-Datei wählen</translation>
    </message>
    <message>
        <source>Known backups on this device</source>
        <translation>Bekannte Backups auf diesem Gerät</translation>
    </message>
    <message>
        <source>Backup summary</source>
        <translation>Backup-Übersicht</translation>
    </message>
    <message>
        <source>Integrity warnings</source>
        <translation>Integritäts-Hinweise</translation>
    </message>
    <message>
        <source>Most used tags</source>
        <translation>Meistgenutzte Tags</translation>
    </message>
    <message>
        <source>Entries (%1)</source>
        <translation>Einträge (%1)</translation>
    </message>
    <message>
        <source>Password must be at least 8 characters.</source>
        <translation>Passwort muss mindestens 8 Zeichen haben.</translation>
    </message>
    <message>
        <source>Wrong password or corrupted backup file.</source>
        <translation>Falsches Passwort oder beschädigte Backup-Datei.</translation>
    </message>
    <message>
        <source>Not a valid Velkaris backup.</source>
        <translation>Keine gültige Velkaris-Backup-Datei.</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Datei: %1</translation>
    </message>
    <message>
        <source>Exported %1</source>
        <translation>Erstellt am %1</translation>
    </message>
    <message>
        <source>Exported from Velkaris %1</source>
        <translation>Velkaris-Version beim Export: %1</translation>
    </message>
    <message>
        <source>Backup format version: %1</source>
        <translation>Backup-Formatversion: %1</translation>
    </message>
    <message>
        <source>%1 tags</source>
        <translation>%1 Tags</translation>
    </message>
    <message>
        <source>%1 attachments (%2)</source>
        <translation>%1 Anhänge (%2)</translation>
    </message>
    <message>
        <source>%1 attachments include embedded file bytes</source>
        <translation>%1 Anhänge mit eingebetteten Dateidaten</translation>
    </message>
    <message>
        <source>%1 proofs</source>
        <translation>%1 Nachweise</translation>
    </message>
    <message>
        <source>%1 entries with proof metadata</source>
        <translation>%1 Einträge mit Nachweis-Metadaten</translation>
    </message>
    <message>
        <source>%1 root entries with revisions (max %2 per root)</source>
        <translation>%1 Stamm-Einträge mit Revisionen (max. %2 pro Stamm)</translation>
    </message>
    <message>
        <source>%1 revision rows reference a missing parent entry</source>
        <translation>%1 Revisionszeilen verweisen auf einen fehlenden Stamm-Eintrag</translation>
    </message>
    <message>
        <source>%1 attachments reference a missing entry</source>
        <translation>%1 Anhänge verweisen auf einen fehlenden Eintrag</translation>
    </message>
    <message>
        <source>%1 duplicate UUID values</source>
        <translation>%1 doppelte UUID-Werte</translation>
    </message>
    <message>
        <source>%1 entries without UUID</source>
        <translation>%1 Einträge ohne UUID</translation>
    </message>
</context>
<context>
    <name>velkaris::BackupAnalysisEntryList</name>
    <message>
        <source>ID %1 · updated %2 · %3 attachments · %4 proofs</source>
        <translation>ID %1 · aktualisiert %2 · %3 Anhänge · %4 Nachweise</translation>
    </message>
    <message>
        <source>Revision of entry %1</source>
        <translation>Revision von Eintrag %1</translation>
    </message>
    <message>
        <source>In trash</source>
        <translation>Im Papierkorb</translation>
    </message>
    <message>
        <source>UUID: %1</source>
        <translation>UUID: %1</translation>
    </message>
    <message>
        <source>Tags: %1</source>
        <translation>Tags: %1</translation>
    </message>
</context>
</TS>
