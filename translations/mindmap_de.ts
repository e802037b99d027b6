<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::MapTabView</name>
    <message>
        <source>Mind map</source>
        <translation>Mindmap</translation>
    </message>
    <message>
        <source>Topics</source>
        <translation>Themen</translation>
    </message>
    <message>
        <source>Interests</source>
        <translation>Interessen</translation>
    </message>
    <message>
        <source>Pulse</source>
        <translation>Puls</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>The tag charts are not available yet.</source>
        <translation>Die Tag-Diagramme sind noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>This view is not available yet.</source>
        <translation>Diese Ansicht ist noch nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>velkaris::MindmapView</name>
    <message>
        <source>No entries to display in the mind map.</source>
        <translation>Keine Einträge für die Mindmap vorhanden.</translation>
    </message>
</context>
<context>
    <name>velkaris::MindmapScreen</name>
    <message>
        <source>Mind map</source>
        <translation>Mindmap</translation>
    </message>
</context>
</TS>
