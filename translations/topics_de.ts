<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>TopicRecencyLabels</name>
    <message>
        <source>Viewed today</source>
        <translation>Heute angesehen</translation>
    </message>
    <message>
        <source>Viewed yesterday</source>
        <translation>Gestern angesehen</translation>
    </message>
    <message>
        <source>Viewed %1 days ago</source>
        <translation>Vor %1 Tagen angesehen</translation>
    </message>
    <message>
        <source>Edited today</source>
        <translation>Heute bearbeitet</translation>
    </message>
    <message>
        <source>Edited yesterday</source>
        <translation>Gestern bearbeitet</translation>
    </message>
    <message>
        <source>Edited %1 days ago</source>
        <translation>Vor %1 Tagen bearbeitet</translation>
    </message>
    <message>
        <source>No entries</source>
        <translation>Keine Einträge</translation>
    </message>
    <message>
        <source>1 entry</source>
        <translation>1 Eintrag</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
</context>
<context>
    <name>velkaris::DismissedTopicsSection</name>
    <message>
        <source>&quot;%1&quot; is shown again.</source>
        <translation>„%1“ wird wieder angezeigt.</translation>
    </message>
    <message>
        <source>Not interested</source>
        <translation>Kein Interesse</translation>
    </message>
    <message>
        <source>Show again</source>
        <translation>Wieder anzeigen</translation>
    </message>
    <message>
        <source>These topics stay hidden and are not suggested again.</source>
        <translation>Diese Themen bleiben ausgeblendet und werden nicht erneut vorgeschlagen.</translation>
    </message>
</context>
<context>
    <name>velkaris::MindboardStatusStrip</name>
    <message>
        <source>Growth</source>
        <translation>Wachstum</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>Nutzung</translation>
    </message>
    <message>
        <source>Diversity</source>
        <translation>Vielfalt</translation>
    </message>
    <message>
        <source>Creations and known latest reading times</source>
        <translation>Erstellungen und bekannte letzte Lesezeitpunkte</translation>
    </message>
    <message>
        <source>Circle size: distinct topics per day, based on newly created entries</source>
        <translation>Kreisgröße: unterschiedliche Themen pro Tag, basierend auf neu erstellten Einträgen</translation>
    </message>
</context>
<context>
    <name>velkaris::MindboardView</name>
    <message>
        <source>&quot;%1&quot; is no longer shown.</source>
        <translation>„%1“ wird nicht mehr angezeigt.</translation>
    </message>
    <message>
        <source>All topics</source>
        <translation>Alle Themen</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Entwurf</translation>
    </message>
    <message>
        <source>Limit selection to main topics</source>
        <translation>Auswahl auf Hauptthemen beschränken</translation>
    </message>
    <message>
        <source>No entries yet.</source>
        <translation>Noch keine Einträge.</translation>
    </message>
    <message>
        <source>No topics yet</source>
        <translation>Noch keine Themen</translation>
    </message>
    <message>
        <source>Open full list</source>
        <translation>Zur vollständigen Liste</translation>
    </message>
    <message>
        <source>Recent entries</source>
        <translation>Letzte Einträge</translation>
    </message>
    <message>
        <source>Topics appear only after tagged entries exist and form recognisable groups.</source>
        <translation>Themen entstehen erst, wenn getaggte Einträge vorhanden sind und erkennbare Gruppen bilden.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
</context>
<context>
    <name>velkaris::TopicCard</name>
    <message>
        <source>Pinned</source>
        <translation>Gepinnt</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Suggestion</source>
        <translation>Vorschlag</translation>
    </message>
    <message>
        <source>Merge topics</source>
        <translation>Themen zusammenführen</translation>
    </message>
    <message>
        <source>Star topic</source>
        <translation>Thema markieren</translation>
    </message>
    <message>
        <source>Remove star</source>
        <translation>Markierung entfernen</translation>
    </message>
    <message>
        <source>Not interested</source>
        <translation>Kein Interesse</translation>
    </message>
</context>
<context>
    <name>velkaris::TopicMergeDialog</name>
    <message>
        <source>&quot;%1&quot; shares tags with this topic. Merge them into one?</source>
        <translation>„%1“ teilt Tags mit diesem Thema. Zusammenführen?</translation>
    </message>
    <message>
        <source>%1 other topics share tags with this one (%2). Merge them into one?</source>
        <translation>%1 andere Themen teilen Tags mit diesem (%2). Zusammenführen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>Merge topics?</source>
        <translation>Themen zusammenführen?</translation>
    </message>
    <message>
        <source>Topics merged.</source>
        <translation>Themen zusammengeführt.</translation>
    </message>
</context>
<context>
    <name>velkaris::TopicListScreen</name>
    <message>
        <source>All topics</source>
        <translation>Alle Themen</translation>
    </message>
    <message>
        <source>No topics yet.</source>
        <translation>Noch keine Themen.</translation>
    </message>
    <message>
        <source>Merge topics</source>
        <translation>Themen zusammenführen</translation>
    </message>
</context>
<context>
    <name>velkaris::TopicMiniMap</name>
    <message>
        <source>Mindmap for this topic</source>
        <translation>Mindmap dieses Themas</translation>
    </message>
</context>
<context>
    <name>velkaris::AddTopicTagDialog</name>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add tags to this topic</source>
        <translation>Tags zu diesem Thema hinzufügen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>velkaris::TopicDetailScreen</name>
    <message>
        <source>&quot;%1&quot; is no longer shown.</source>
        <translation>„%1“ wird nicht mehr angezeigt.</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>%1 is reserved and cannot belong to a topic.</source>
        <translation>%1 ist reserviert und kann keinem Thema angehören.</translation>
    </message>
    <message>
        <source>%1 tags</source>
        <translation>%1 Tags</translation>
    </message>
    <message>
        <source>1 entry</source>
        <translation>1 Eintrag</translation>
    </message>
    <message>
        <source>1 tag</source>
        <translation>1 Tag</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add tag</source>
        <translation>Tag hinzufügen</translation>
    </message>
    <message>
        <source>Added %1 tags to this topic.</source>
        <translation>%1 Tags zum Thema hinzugefügt.</translation>
    </message>
    <message>
        <source>Added %1 to this topic.</source>
        <translation>%1 zum Thema hinzugefügt.</translation>
    </message>
    <message>
        <source>Alphabetical</source>
        <translation>Alphabetisch</translation>
    </message>
    <message>
        <source>Date created</source>
        <translation>Erstellungszeit</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Entwurf</translation>
    </message>
    <message>
        <source>Enter at least one tag.</source>
        <translation>Bitte mindestens einen Tag eingeben.</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Importance</source>
        <translation>Wichtigkeit</translation>
    </message>
    <message>
        <source>No entries</source>
        <translation>Keine Einträge</translation>
    </message>
    <message>
        <source>No tags</source>
        <translation>Keine Tags</translation>
    </message>
    <message>
        <source>Not interested</source>
        <translation>Kein Interesse</translation>
    </message>
    <message>
        <source>Opened %1 times</source>
        <translation>%1× geöffnet</translation>
    </message>
    <message>
        <source>Opened once</source>
        <translation>1× geöffnet</translation>
    </message>
    <message>
        <source>Remove star</source>
        <translation>Markierung entfernen</translation>
    </message>
    <message>
        <source>Removed %1 from this topic.</source>
        <translation>%1 aus dem Thema entfernt.</translation>
    </message>
    <message>
        <source>Sort entries</source>
        <translation>Einträge sortieren</translation>
    </message>
    <message>
        <source>Star topic</source>
        <translation>Thema markieren</translation>
    </message>
    <message>
        <source>This topic no longer exists.</source>
        <translation>Dieses Thema existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Topic</source>
        <translation>Thema</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
</context>
</TS>
