<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::CompactEntryTile</name>
    <message>
        <source>In trash · %1 days until permanent deletion</source>
        <translation>Im Papierkorb · noch %1 Tage bis zur endgültigen Löschung</translation>
    </message>
    <message>
        <source>In trash · scheduled for permanent deletion</source>
        <translation>Im Papierkorb · zur endgültigen Löschung vorgesehen</translation>
    </message>
    <message>
        <source>Has attachments</source>
        <translation>Hat Anhänge</translation>
    </message>
</context>
<context>
    <name>velkaris::HomeBottomBar</name>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
</context>
<context>
    <name>velkaris::HomeScreen</name>
    <message>
        <source>Reset filter</source>
        <translation>Filter zurücksetzen</translation>
    </message>
</context>
<context>
    <name>velkaris::HomeSidebar</name>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
</context>
<context>
    <name>velkaris::HomeViewSwitcher</name>
    <message>
        <source>Topics</source>
        <translation>Themen</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>Wolke</translation>
    </message>
    <message>
        <source>Graphs</source>
        <translation>Graphen</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Views</source>
        <translation>Ansichten</translation>
    </message>
</context>
<context>
    <name>velkaris::MapTabView</name>
    <message>
        <source>The graphs and tag charts are not available yet.</source>
        <translation>Die Graphen und Tag-Diagramme sind noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Word cloud</source>
        <translation>Wortwolke</translation>
    </message>
    <message>
        <source>Entry list</source>
        <translation>Eintragsliste</translation>
    </message>
</context>
<context>
    <name>velkaris::ProofStatusBadge</name>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>Proven</source>
        <translation>Bewiesen</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Outdated</source>
        <translation>Veraltet</translation>
    </message>
</context>
<context>
    <name>velkaris::RecentEntriesList</name>
    <message>
        <source>Entries: %1 · Tags: %2 · Showing %3 · Total: %4</source>
        <translation>Einträge: %1 · Tags: %2 · Angezeigt: %3 · Gesamt: %4</translation>
    </message>
    <message>
        <source>Entries: %1 · Tags: %2 · Total: %3</source>
        <translation>Einträge: %1 · Tags: %2 · Gesamt: %3</translation>
    </message>
    <message>
        <source>Hide tags</source>
        <translation>Tags ausblenden</translation>
    </message>
    <message>
        <source>Show tags</source>
        <translation>Tags anzeigen</translation>
    </message>
    <message>
        <source>No entries yet</source>
        <translation>Noch keine Einträge</translation>
    </message>
    <message>
        <source>Tap &quot;New&quot; or share content from another app to Velkaris.</source>
        <translation>Tippen Sie auf „Neu“ oder teilen Sie Inhalte aus einer anderen App in Velkaris.</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
    <message>
        <source>Show more (%1/%2)</source>
        <translation>Mehr anzeigen (%1/%2)</translation>
    </message>
    <message>
        <source>Open TODO list</source>
        <translation>TODO-Liste öffnen</translation>
    </message>
    <message>
        <source>Open birthdays</source>
        <translation>Geburtstage öffnen</translation>
    </message>
    <message>
        <source>Entries: %1 (%2) · Tags: %3 · Showing %4 · Total: %5</source>
        <translation>Einträge: %1 (%2) · Tags: %3 · Angezeigt: %4 · Gesamt: %5</translation>
    </message>
    <message>
        <source>Entries: %1 (%2) · Tags: %3 · Total: %4</source>
        <translation>Einträge: %1 (%2) · Tags: %3 · Gesamt: %4</translation>
    </message>
    <message numerus="yes">
        <source>%n duplicates</source>
        <translation>
            <numerusform>%n Duplikat</numerusform>
            <numerusform>%n Duplikate</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::VelkarisSidebarHeader</name>
    <message>
        <source>Version …</source>
        <translation>Version …</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
</TS>
