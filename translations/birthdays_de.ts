<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>BirthdayTexts</name>
    <message>
        <source>Today!</source>
        <translation>Heute!</translation>
    </message>
    <message>
        <source>In %1d</source>
        <translation>In %1 T.</translation>
    </message>
    <message>
        <source>turns %1</source>
        <translation>wird %1</translation>
    </message>
    <message>
        <source>1 birthday saved</source>
        <translation>1 Geburtstag gespeichert</translation>
    </message>
    <message>
        <source>%1 birthdays saved</source>
        <translation>%1 Geburtstage gespeichert</translation>
    </message>
    <message>
        <source>today</source>
        <translation>heute</translation>
    </message>
    <message>
        <source>1 day</source>
        <translation>1 Tag</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 Tagen</translation>
    </message>
    <message>
        <source>Next: %1 in %2</source>
        <translation>Als Nächstes: %1 in %2</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Ohne Titel</translation>
    </message>
    <message>
        <source>Add a line like: Name, 15.03.1990 or Name, 15.03.1990, Family</source>
        <translation>Zeile ergänzen, z. B.: Name, 15.03.1990 oder Name, 15.03.1990, Familie</translation>
    </message>
</context>
<context>
    <name>velkaris::AddBirthdayDialog</name>
    <message>
        <source>Add birthday</source>
        <translation>Geburtstag hinzufügen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Please enter a name</source>
        <translation>Bitte einen Namen eingeben</translation>
    </message>
    <message>
        <source>Group (optional)</source>
        <translation>Gruppe (optional)</translation>
    </message>
    <message>
        <source>Family, Friends, …</source>
        <translation>Familie, Freunde, …</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>velkaris::BirthDatePickerDialog</name>
    <message>
        <source>Birth date</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>velkaris::BirthdayEntryBody</name>
    <message>
        <source>Born </source>
        <translation>Geboren am </translation>
    </message>
</context>
<context>
    <name>velkaris::BirthdayYearCalendar</name>
    <message>
        <source>Previous month</source>
        <translation>Vorheriger Monat</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Nächster Monat</translation>
    </message>
</context>
<context>
    <name>velkaris::BirthdaysScreen</name>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>On %1</source>
        <translation>Am %1</translation>
    </message>
    <message>
        <source>Birthdays</source>
        <translation>Geburtstage</translation>
    </message>
    <message>
        <source>Add birthday</source>
        <translation>Geburtstag hinzufügen</translation>
    </message>
    <message>
        <source>No birthdays yet. Tap + to add someone special.</source>
        <translation>Noch keine Geburtstage. Tippe auf +, um jemanden hinzuzufügen.</translation>
    </message>
    <message>
        <source>No birthdays match this filter.</source>
        <translation>Keine Geburtstage für diesen Filter.</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Alle anzeigen</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>Dieser Monat</translation>
    </message>
    <message>
        <source>Next 7 days</source>
        <translation>Nächste 7 Tage</translation>
    </message>
</context>
</TS>
