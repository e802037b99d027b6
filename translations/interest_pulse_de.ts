<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::InterestPulseView</name>
    <message>
        <source>Last month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>12 weeks</source>
        <translation>12 Wochen</translation>
    </message>
    <message>
        <source>6 months</source>
        <translation>6 Monate</translation>
    </message>
    <message>
        <source>1 year</source>
        <translation>1 Jahr</translation>
    </message>
    <message>
        <source>No entries to display in the interest pulse.</source>
        <translation>Keine Einträge für den Interessen-Puls vorhanden.</translation>
    </message>
</context>
<context>
    <name>velkaris::InterestPulseChart</name>
    <message>
        <source>Show fewer tags</source>
        <translation>Weniger Tags anzeigen</translation>
    </message>
    <message>
        <source>Show more tags (%1/%2)</source>
        <translation>Mehr Tags anzeigen (%1/%2)</translation>
    </message>
</context>
</TS>
