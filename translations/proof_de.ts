<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ProveEntryFlow</name>
    <message>
        <source>Unlock this private entry to create a proof.</source>
        <translation>Entsperre diesen privaten Eintrag, um einen Nachweis zu erstellen.</translation>
    </message>
    <message>
        <source>Blockchain proof is active for this entry</source>
        <translation>Blockchain-Nachweis ist für diesen Eintrag aktiv</translation>
    </message>
    <message>
        <source>Proof submitted — awaiting confirmation</source>
        <translation>Nachweis übermittelt — Bestätigung ausstehend</translation>
    </message>
    <message>
        <source>Proof is not available in this build (blockchain settings are missing). Install a build with proof configuration or contact support.</source>
        <translation>Nachweis ist in diesem Build nicht verfügbar (Blockchain-Konfiguration fehlt). Nutze einen Build mit Nachweis-Konfiguration oder wende dich an den Support.</translation>
    </message>
    <message>
        <source>This proof action is currently unavailable.</source>
        <translation>Diese Nachweis-Aktion ist derzeit nicht verfügbar.</translation>
    </message>
    <message>
        <source>Proof is not available in this build.</source>
        <translation>Nachweis ist in diesem Build nicht verfügbar.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Proof submitted — confirmation in progress.</source>
        <translation>Nachweis übermittelt — Bestätigung läuft.</translation>
    </message>
    <message>
        <source>Proof created successfully.</source>
        <translation>Nachweis erfolgreich erstellt.</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryProofPanel</name>
    <message>
        <source>Can be proven</source>
        <translation>Beweisbar</translation>
    </message>
    <message>
        <source>Tap to see what a blockchain proof provides</source>
        <translation>Tippen für Details zu Blockchain-Nachweisen</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>Proof submitted — awaiting confirmation</source>
        <translation>Nachweis übermittelt — Bestätigung ausstehend</translation>
    </message>
    <message>
        <source>Proven</source>
        <translation>Bewiesen</translation>
    </message>
    <message>
        <source>Blockchain proof is active for this entry</source>
        <translation>Blockchain-Nachweis ist für diesen Eintrag aktiv</translation>
    </message>
    <message>
        <source>Outdated</source>
        <translation>Veraltet</translation>
    </message>
    <message>
        <source>Content changed since the last proof</source>
        <translation>Inhalt wurde seit dem letzten Nachweis geändert</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Last proof attempt did not complete</source>
        <translation>Letzter Nachweis-Versuch nicht abgeschlossen</translation>
    </message>
    <message>
        <source>Proof is not available in this build.</source>
        <translation>Nachweis ist in diesem Build nicht verfügbar.</translation>
    </message>
    <message>
        <source>Registered: </source>
        <translation>Registriert: </translation>
    </message>
    <message>
        <source>Create proof</source>
        <translation>Nachweis erstellen</translation>
    </message>
</context>
</TS>
