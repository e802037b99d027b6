<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::BackupReminderDialog</name>
    <message>
        <source>No recent backup</source>
        <translation>Kein aktuelles Backup</translation>
    </message>
    <message>
        <source>You have not created a backup in the last 7 days. Regular backups protect your notes if you lose your device.</source>
        <translation>Seit mehr als 7 Tagen wurde kein Backup erstellt. Regelmäßige Backups schützen deine Notizen, falls du dein Gerät verlierst.</translation>
    </message>
    <message>
        <source>Do not show this warning again</source>
        <translation>Diese Warnung nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Open backup</source>
        <translation>Backup öffnen</translation>
    </message>
</context>
<context>
    <name>velkaris::SecurityAdministrationSection</name>
    <message>
        <source>Backup reminders</source>
        <translation>Backup-Erinnerungen</translation>
    </message>
    <message>
        <source>Warn on startup when no backup was created in the last 7 days</source>
        <translation>Beim Start warnen, wenn seit 7 Tagen kein Backup erstellt wurde</translation>
    </message>
    <message>
        <source>Security &amp; administration</source>
        <translation>Sicherheit und Administration</translation>
    </message>
</context>
</TS>
