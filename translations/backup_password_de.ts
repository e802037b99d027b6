<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::BackupPasswordDialog</name>
    <message>
        <source>Set backup password</source>
        <translation>Backup-Passwort setzen</translation>
    </message>
    <message>
        <source>Choose a password (at least 8 characters). It is stored only on this device and used for backup export/import and sync.</source>
        <translation>Wähle ein Passwort (mindestens 8 Zeichen). Es wird nur auf diesem Gerät gespeichert und für Backup-Export/Import und Sync verwendet.</translation>
    </message>
    <message>
        <source>Backup password</source>
        <translation>Backup-Passwort</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>Passwort speichern</translation>
    </message>
    <message>
        <source>Change backup password</source>
        <translation>Backup-Passwort ändern</translation>
    </message>
    <message>
        <source>Enter your current backup password, then choose a new one.</source>
        <translation>Gib dein aktuelles Backup-Passwort ein und wähle anschließend ein neues.</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>Aktuelles Passwort</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Passwort bestätigen</translation>
    </message>
    <message>
        <source>Show PIN</source>
        <translation>PIN anzeigen</translation>
    </message>
    <message>
        <source>Hide PIN</source>
        <translation>PIN verbergen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Incorrect current password.</source>
        <translation>Aktuelles Passwort ist falsch.</translation>
    </message>
    <message>
        <source>Password must be at least 8 characters.</source>
        <translation>Passwort muss mindestens 8 Zeichen haben.</translation>
    </message>
    <message>
        <source>Passwords do not match.</source>
        <translation>Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
</context>
<context>
    <name>velkaris::SecurityAdministrationSection</name>
    <message>
        <source>Backup password saved</source>
        <translation>Backup-Passwort gespeichert</translation>
    </message>
    <message>
        <source>Backup password changed</source>
        <translation>Backup-Passwort geändert</translation>
    </message>
    <message>
        <source>Reset backup password?</source>
        <translation>Backup-Passwort zurücksetzen?</translation>
    </message>
    <message>
        <source>This removes the backup password saved on this device. Existing encrypted backups stay encrypted — only the remembered password is cleared. Type the phrase below to confirm.</source>
        <translation>Damit wird nur das auf diesem Gerät gespeicherte Backup-Passwort entfernt. Bestehende verschlüsselte Backups bleiben verschlüsselt. Tippe zur Bestätigung die Phrase unten ein.</translation>
    </message>
    <message>
        <source>RESET BACKUP PASSWORD</source>
        <translation>BACKUP PASSWORT ZURUECKSETZEN</translation>
    </message>
    <message>
        <source>Confirmation phrase</source>
        <translation>Bestätigungsphrase</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>Passwort zurücksetzen</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Saved backup password removed</source>
        <translation>Gespeichertes Backup-Passwort entfernt</translation>
    </message>
    <message>
        <source>Change backup password</source>
        <translation>Backup-Passwort ändern</translation>
    </message>
    <message>
        <source>Replace the password stored for backup and sync</source>
        <translation>Gespeichertes Passwort für Backup und Sync ersetzen</translation>
    </message>
    <message>
        <source>Reset backup password</source>
        <translation>Backup-Passwort zurücksetzen</translation>
    </message>
    <message>
        <source>Remove the stored password after confirmation. You will need to enter it again for backup and sync.</source>
        <translation>Gespeichertes Passwort nach Bestätigung entfernen. Für Backup und Sync musst du es danach erneut eingeben.</translation>
    </message>
    <message>
        <source>Set backup password</source>
        <translation>Backup-Passwort setzen</translation>
    </message>
    <message>
        <source>Store a password for backup and sync encryption on this device</source>
        <translation>Passwort für Backup- und Sync-Verschlüsselung auf diesem Gerät speichern</translation>
    </message>
</context>
<context>
    <name>velkaris::SettingsScreen</name>
    <message>
        <source>Analyze backup</source>
        <translation>Backup analysieren</translation>
    </message>
    <message>
        <source>Inspect .tarvo contents without importing (developer mode)</source>
        <translation>.tarvo-Inhalt ansehen ohne Import (Entwicklermodus)</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>Entwicklung</translation>
    </message>
</context>
</TS>
