<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>CloudSyncTimeline</name>
    <message>
        <source>Comparing indices…</source>
        <translation>Indizes werden verglichen…</translation>
    </message>
    <message>
        <source>Loading entries…</source>
        <translation>Einträge werden geladen…</translation>
    </message>
    <message>
        <source>Encrypting…</source>
        <translation>Verschlüsselung läuft…</translation>
    </message>
    <message>
        <source>Uploading changes…</source>
        <translation>Änderungen werden hochgeladen…</translation>
    </message>
    <message>
        <source>Downloading changes…</source>
        <translation>Änderungen werden heruntergeladen…</translation>
    </message>
    <message>
        <source>Updating sync index…</source>
        <translation>Sync-Index wird aktualisiert…</translation>
    </message>
</context>
<context>
    <name>velkaris::CloudSyncProgressDialog</name>
    <message>
        <source>%1 to download, %2 peer(s) — upload waits for peer index</source>
        <translation>%1 zum Herunterladen, %2 Peer(s) — Upload wartet auf Peer-Index</translation>
    </message>
    <message>
        <source>%1 to download, %2 to upload, %3 peer(s)</source>
        <translation>%1 zum Herunterladen, %2 zum Hochladen, %3 Peer(s)</translation>
    </message>
    <message>
        <source>Uploading… %1 of %2</source>
        <translation>Lade hoch… %1 von %2</translation>
    </message>
    <message>
        <source>Downloading… %1 of %2</source>
        <translation>Lade herunter… %1 von %2</translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation>Synchronisation…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message numerus="yes">
        <source>%n entries imported</source>
        <translation>
            <numerusform>%n Eintrag importiert</numerusform>
            <numerusform>%n Einträge importiert</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::SyncScreen</name>
    <message>
        <source>Synchronization</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>All sync methods use the same password below. Data stays encrypted — Velkaris does not host your notes.</source>
        <translation>Alle Sync-Methoden nutzen dasselbe Passwort unten. Daten bleiben verschlüsselt — Velkaris hostet Ihre Notizen nicht.</translation>
    </message>
    <message>
        <source>Sync password</source>
        <translation>Sync-Passwort</translation>
    </message>
    <message>
        <source>Shared by Wi‑Fi, Google Drive, and folder sync. Same as backup.</source>
        <translation>Gilt für WLAN-, Google-Drive- und Ordner-Sync. Identisch mit dem Backup-Passwort.</translation>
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
        <source>Folder sync (desktop)</source>
        <translation>Ordner-Sync (Desktop)</translation>
    </message>
    <message>
        <source>Optional: replicate the sync folder with Syncthing or another tool.</source>
        <translation>Optional: Sync-Ordner mit Syncthing oder einem anderen Tool replizieren.</translation>
    </message>
    <message>
        <source>Sync folder</source>
        <translation>Sync-Ordner</translation>
    </message>
    <message>
        <source>Choose folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Restore from sync storage</source>
        <translation>Aus Sync-Speicher wiederherstellen</translation>
    </message>
    <message>
        <source>Last activity</source>
        <translation>Letzte Aktivität</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <translation>Bereits auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Kein Ordner gewählt</translation>
    </message>
    <message>
        <source>Last push: </source>
        <translation>Letzter Push: </translation>
    </message>
    <message>
        <source>Last pull: </source>
        <translation>Letzter Pull: </translation>
    </message>
    <message>
        <source>Enter the sync password.</source>
        <translation>Bitte das Sync-Passwort eingeben.</translation>
    </message>
    <message>
        <source>Choose sync folder</source>
        <translation>Sync-Ordner wählen</translation>
    </message>
    <message>
        <source>Restore from sync?</source>
        <translation>Aus Sync wiederherstellen?</translation>
    </message>
    <message>
        <source>Re-reads all sync files from your folder, Google Drive, and iCloud (if connected), including files already processed. Missing entries are added; existing ones are updated by UUID. Nothing is deleted.</source>
        <translation>Liest alle Sync-Dateien aus Ordner, Google Drive und iCloud (falls verbunden) erneut ein — auch bereits verarbeitete. Fehlende Einträge werden ergänzt, vorhandene per UUID aktualisiert. Es wird nichts gelöscht.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Restored from %1 sync file(s): %2 entries added or updated.</source>
        <translation>Aus %1 Sync-Datei(en) wiederhergestellt: %2 Einträge ergänzt oder aktualisiert.</translation>
    </message>
    <message>
        <source>No entries could be restored from sync storage.</source>
        <translation>Aus dem Sync-Speicher konnten keine Einträge wiederhergestellt werden.</translation>
    </message>
    <message numerus="yes">
        <source>Pushed %n entries</source>
        <translation>
            <numerusform>%n Eintrag gepusht</numerusform>
            <numerusform>%n Einträge gepusht</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 imported</source>
        <translation>%1 importiert</translation>
    </message>
    <message numerus="yes">
        <source>%n duplicates skipped</source>
        <translation>
            <numerusform>%n Duplikat übersprungen</numerusform>
            <numerusform>%n Duplikate übersprungen</numerusform>
        </translation>
    </message>
</context>
</TS>
