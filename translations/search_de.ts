<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::SearchScreen</name>
    <message>
        <source>Save search</source>
        <translation>Suche speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>My search</source>
        <translation>Meine Suche</translation>
    </message>
    <message>
        <source>Search saved.</source>
        <translation>Suche gespeichert.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Clear selection</source>
        <translation>Auswahl löschen</translation>
    </message>
    <message>
        <source>Clean up entries</source>
        <translation>Einträge aufräumen</translation>
    </message>
    <message>
        <source>Full-text search</source>
        <translation>Volltextsuche</translation>
    </message>
    <message>
        <source>Title, content, source or tags</source>
        <translation>Titel, Inhalt, Quelle oder Tags</translation>
    </message>
    <message>
        <source>Saved searches</source>
        <translation>Gespeicherte Suchen</translation>
    </message>
    <message>
        <source>Home views are filtered. Word cloud, mind map, interests, tags, and list now show this subset.</source>
        <translation>Home-Ansichten sind gefiltert. Wolke, Mindmap, Interessen, Tags und Liste zeigen jetzt diese Teilmenge.</translation>
    </message>
    <message>
        <source>Set filters and tap &quot;Search&quot;.</source>
        <translation>Filter setzen und „Suchen“ tippen.</translation>
    </message>
</context>
<context>
    <name>velkaris::TagFilterPanel</name>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>No tags selected</source>
        <translation>Keine Tags ausgewählt</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 ausgewählt</translation>
    </message>
    <message>
        <source>Clear selection</source>
        <translation>Auswahl löschen</translation>
    </message>
</context>
<context>
    <name>velkaris::EntriesCleanupFlow</name>
    <message>
        <source>Clean up entries?</source>
        <translation>Einträge aufräumen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Clean up entries</source>
        <translation>Einträge aufräumen</translation>
    </message>
</context>
<context>
    <name>velkaris::EntriesCleanupRunDialog</name>
    <message>
        <source>Clean up entries</source>
        <translation>Einträge aufräumen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cleaning up entries… %1 of %2</source>
        <translation>Einträge werden aufgeräumt … %1 von %2</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
    <message>
        <source>Cleaning up entries…</source>
        <translation>Einträge werden aufgeräumt …</translation>
    </message>
    <message numerus="yes">
        <source>Checked %n entries, updated %1.</source>
        <translation>
            <numerusform>%n Eintrag geprüft, %1 aktualisiert.</numerusform>
            <numerusform>%n Einträge geprüft, %1 aktualisiert.</numerusform>
        </translation>
    </message>
</context>
</TS>
