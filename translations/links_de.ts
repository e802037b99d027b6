<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::MarkdownContent</name>
    <message>
        <source>[Image unavailable: %1]</source>
        <translation>[Bild nicht verfügbar: %1]</translation>
    </message>
</context>
</TS>
