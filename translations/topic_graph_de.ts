<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::TopicGraphView</name>
    <message>
        <source>No topics to display. Capture tagged notes so topics can form.</source>
        <translation>Keine Themen zum Anzeigen. Mit Tags versehene Notizen helfen, Themen zu bilden.</translation>
    </message>
</context>
</TS>
