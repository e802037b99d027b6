<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::TodoChecklistRow</name>
    <message>
        <source>Toggle priority</source>
        <translation>Priorität umschalten</translation>
    </message>
</context>
<context>
    <name>velkaris::TodoReorderButton</name>
    <message>
        <source>Move list</source>
        <translation>Liste verschieben</translation>
    </message>
    <message>
        <source>Move up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Move to end</source>
        <translation>Ans Ende</translation>
    </message>
</context>
<context>
    <name>velkaris::TodoEntryCard</name>
    <message>
        <source>Untitled TODO</source>
        <translation>TODO ohne Titel</translation>
    </message>
    <message>
        <source>Collapse list</source>
        <translation>Liste einklappen</translation>
    </message>
    <message>
        <source>Expand list</source>
        <translation>Liste ausklappen</translation>
    </message>
    <message>
        <source>No checklist items in this entry.</source>
        <translation>Keine Checklisten-Punkte in diesem Eintrag.</translation>
    </message>
    <message>
        <source>No tasks match this filter.</source>
        <translation>Keine Aufgaben für diesen Filter.</translation>
    </message>
    <message>
        <source>Add task… (# starts a block)</source>
        <translation>Aufgabe hinzufügen… (# startet einen Block)</translation>
    </message>
    <message>
        <source>Open entry</source>
        <translation>Eintrag öffnen</translation>
    </message>
</context>
<context>
    <name>velkaris::TodoStatsHeader</name>
    <message>
        <source> open · </source>
        <translation> offen · </translation>
    </message>
    <message>
        <source> done</source>
        <translation> erledigt</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Open↑</source>
        <translation>Offen↑</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Offen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message numerus="yes">
        <source>%n lists</source>
        <translation>
            <numerusform>%n Liste</numerusform>
            <numerusform>%n Listen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n tasks</source>
        <translation>
            <numerusform>%n Aufgabe</numerusform>
            <numerusform>%n Aufgaben</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::TodoScreen</name>
    <message>
        <source>ToDo list</source>
        <translation>ToDo-Liste</translation>
    </message>
    <message>
        <source>New TODO entry</source>
        <translation>Neuer TODO-Eintrag</translation>
    </message>
    <message>
        <source>No tasks match this filter.</source>
        <translation>Keine Aufgaben für diesen Filter.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>No TODO entries yet. Create one with the + button.</source>
        <translation>Noch keine TODO-Einträge. Mit + einen anlegen.</translation>
    </message>
</context>
</TS>
