<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::TagFrequencyView</name>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
    <message>
        <source>No tags available yet.</source>
        <translation>Noch keine Tags vorhanden.</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstige</translation>
    </message>
    <message>
        <source>Entries for %1</source>
        <translation>Einträge für %1</translation>
    </message>
    <message>
        <source>Show fewer tags</source>
        <translation>Weniger Tags anzeigen</translation>
    </message>
    <message>
        <source>Show more tags (%1/%2)</source>
        <translation>Mehr Tags anzeigen (%1/%2)</translation>
    </message>
</context>
<context>
    <name>velkaris::TagAgeLegend</name>
    <message>
        <source>New (today)</source>
        <translation>Neu (heute)</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>Rest</source>
        <translation>Rest</translation>
    </message>
    <message>
        <source>Bars</source>
        <translation>Balken</translation>
    </message>
    <message>
        <source>Treemap</source>
        <translation>Treemap</translation>
    </message>
</context>
</TS>
