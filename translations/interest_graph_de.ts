<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::InterestGraphView</name>
    <message>
        <source>No entries to display in the interest graph.</source>
        <translation>Keine Einträge für den Interessen-Graphen vorhanden.</translation>
    </message>
</context>
</TS>
