<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::AppMenuEntries</name>
    <message>
        <source>ToDo list</source>
        <translation>ToDo-Liste</translation>
    </message>
    <message>
        <source>Birthdays</source>
        <translation>Geburtstage</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
    <message>
        <source>Email inbox</source>
        <translation>E-Mail-Posteingang</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>Synchronization</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Logs &amp; Lumivex</source>
        <translation>Logs &amp; Lumivex</translation>
    </message>
    <message>
        <source>Help &amp; FAQ</source>
        <translation>Hilfe &amp; FAQ</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>About Velkaris</source>
        <translation>Über Velkaris</translation>
    </message>
</context>
<context>
    <name>velkaris::VelkarisAppMenu</name>
    <message>
        <source>Version …</source>
        <translation>Version …</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>velkaris::VelkarisAppMenuButton</name>
    <message>
        <source>Open navigation menu</source>
        <translation>Navigationsmenü öffnen</translation>
    </message>
</context>
</TS>
