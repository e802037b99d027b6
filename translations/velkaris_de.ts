<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::PlaceholderPage</name>
    <message>
        <source>Page not found</source>
        <translation>Seite nicht gefunden</translation>
    </message>
    <message>
        <source>This screen is not available yet</source>
        <translation>Diese Ansicht ist noch nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>velkaris::TopNoticeBanner</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
</TS>
