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
</TS>
