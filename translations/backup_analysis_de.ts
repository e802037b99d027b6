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
    <message numerus="yes">
        <source>%n tags</source>
        <translation>
            <numerusform>%n Tag</numerusform>
            <numerusform>%n Tags</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments (%1)</source>
        <translation>
            <numerusform>%n Anhang (%1)</numerusform>
            <numerusform>%n Anhänge (%1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments include embedded file bytes</source>
        <translation>
            <numerusform>%n Anhang mit eingebetteten Dateidaten</numerusform>
            <numerusform>%n Anhänge mit eingebetteten Dateidaten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n proofs</source>
        <translation>
            <numerusform>%n Nachweis</numerusform>
            <numerusform>%n Nachweise</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries with proof metadata</source>
        <translation>
            <numerusform>%n Eintrag mit Nachweis-Metadaten</numerusform>
            <numerusform>%n Einträge mit Nachweis-Metadaten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n root entries with revisions (max %1 per root)</source>
        <translation>
            <numerusform>%n Stamm-Eintrag mit Revisionen (max. %1 pro Stamm)</numerusform>
            <numerusform>%n Stamm-Einträge mit Revisionen (max. %1 pro Stamm)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n revision rows reference a missing parent entry</source>
        <translation>
            <numerusform>%n Revisionszeile verweist auf einen fehlenden Stamm-Eintrag</numerusform>
            <numerusform>%n Revisionszeilen verweisen auf einen fehlenden Stamm-Eintrag</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments reference a missing entry</source>
        <translation>
            <numerusform>%n Anhang verweist auf einen fehlenden Eintrag</numerusform>
            <numerusform>%n Anhänge verweisen auf einen fehlenden Eintrag</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n duplicate UUID values</source>
        <translation>
            <numerusform>%n doppelter UUID-Wert</numerusform>
            <numerusform>%n doppelte UUID-Werte</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries without UUID</source>
        <translation>
            <numerusform>%n Eintrag ohne UUID</numerusform>
            <numerusform>%n Einträge ohne UUID</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::BackupAnalysisEntryList</name>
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
    <message>
        <source>ID %1 · updated %2</source>
        <translation>ID %1 · aktualisiert %2</translation>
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
</TS>
