<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::EmailInboxScreen</name>
    <message>
        <source>Entry created from email</source>
        <translation>Eintrag aus E-Mail erstellt</translation>
    </message>
    <message>
        <source>%1 new email(s) queued</source>
        <translation>%1 neue E-Mail(s) in Warteschlange</translation>
    </message>
    <message>
        <source>Email inbox</source>
        <translation>E-Mail-Posteingang</translation>
    </message>
    <message>
        <source>Check inbox</source>
        <translation>Postfach prüfen</translation>
    </message>
    <message>
        <source>No emails waiting for import.</source>
        <translation>Keine E-Mails warten auf Import.</translation>
    </message>
    <message>
        <source>This email was already imported</source>
        <translation>Diese E-Mail wurde bereits importiert</translation>
    </message>
</context>
<context>
    <name>velkaris::PendingEmailTile</name>
    <message>
        <source>Create entry</source>
        <translation>Eintrag anlegen</translation>
    </message>
    <message>
        <source>Edit first</source>
        <translation>Zuerst bearbeiten</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Verwerfen</translation>
    </message>
</context>
<context>
    <name>velkaris::EmailSettingsScreen</name>
    <message>
        <source>Last checked: </source>
        <translation>Zuletzt geprüft: </translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verbindung testen</translation>
    </message>
    <message>
        <source>Email settings saved</source>
        <translation>E-Mail-Einstellungen gespeichert</translation>
    </message>
    <message>
        <source>Enter the IMAP password to test the connection</source>
        <translation>IMAP-Passwort eingeben, um die Verbindung zu testen</translation>
    </message>
    <message>
        <source>Connection OK — %1 whitelisted unseen message(s)</source>
        <translation>Verbindung OK — %1 ungelesene Whitelist-Nachricht(en)</translation>
    </message>
    <message>
        <source>Configure host, username, whitelist, and password first</source>
        <translation>Zuerst Server, Benutzername, Whitelist und Passwort einrichten</translation>
    </message>
    <message>
        <source>Imported %1 · queued %2</source>
        <translation>%1 importiert · %2 in Warteschlange</translation>
    </message>
    <message>
        <source>No new whitelisted emails</source>
        <translation>Keine neuen Whitelist-E-Mails</translation>
    </message>
    <message>
        <source>Email import</source>
        <translation>E-Mail-Import</translation>
    </message>
    <message>
        <source>Connect a read-only IMAP mailbox. Only senders on your whitelist can create entries.</source>
        <translation>Read-only-IMAP-Postfach verbinden. Nur Absender auf der Whitelist können Einträge erzeugen.</translation>
    </message>
    <message>
        <source>IMAP server</source>
        <translation>IMAP-Server</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Use SSL/TLS</source>
        <translation>SSL/TLS verwenden</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Leave empty to keep the saved password</source>
        <translation>Leer lassen, um das gespeicherte Passwort zu behalten</translation>
    </message>
    <message>
        <source>Sender whitelist</source>
        <translation>Absender-Whitelist</translation>
    </message>
    <message>
        <source>One email address per line. Only these senders can create entries.</source>
        <translation>Eine E-Mail-Adresse pro Zeile. Nur diese Absender dürfen Einträge erzeugen.</translation>
    </message>
    <message>
        <source>Import automatically</source>
        <translation>Automatisch importieren</translation>
    </message>
    <message>
        <source>Create entries without manual approval</source>
        <translation>Einträge ohne manuelle Freigabe anlegen</translation>
    </message>
    <message>
        <source>Check inbox now</source>
        <translation>Postfach jetzt prüfen</translation>
    </message>
    <message>
        <source>This server offers no encryption. Your password was not sent.</source>
        <translation>Dieser Server bietet keine Verschlüsselung an. Dein Passwort wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>Email settings saved. Enter the password again: the saved one belongs to another server or user.</source>
        <translation>E-Mail-Einstellungen gespeichert. Gib das Passwort erneut ein: Das gespeicherte gehört zu einem anderen Server oder Benutzer.</translation>
    </message>
    <message>
        <source>Without SSL/TLS the connection is encrypted with STARTTLS when the server offers it. A server that does not offer it would receive your password unencrypted.</source>
        <translation>Ohne SSL/TLS wird die Verbindung mit STARTTLS verschlüsselt, wenn der Server es anbietet. Ein Server ohne STARTTLS würde dein Passwort unverschlüsselt erhalten.</translation>
    </message>
    <message>
        <source>Send the password unencrypted when the server offers no encryption</source>
        <translation>Passwort unverschlüsselt senden, wenn der Server keine Verschlüsselung anbietet</translation>
    </message>
</context>
<context>
    <name>velkaris::SettingsScreen</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Extended features</source>
        <translation>Erweiterte Funktionen</translation>
    </message>
    <message>
        <source>Email import</source>
        <translation>E-Mail-Import</translation>
    </message>
    <message>
        <source>Forward emails into entries via IMAP (read-only)</source>
        <translation>E-Mails per IMAP (nur lesen) in Einträge übernehmen</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Configure IMAP account and whitelist</source>
        <translation>IMAP-Konto und Whitelist einrichten</translation>
    </message>
    <message>
        <source>%1 email(s) waiting for import</source>
        <translation>%1 E-Mail(s) warten auf Import</translation>
    </message>
</context>
</TS>
