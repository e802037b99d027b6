<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>InstanceLock</name>
    <message>
        <source>Velkaris is already running but does not answer. Nothing was changed. Close the other Velkaris window, or end its process, and start again.</source>
        <translation>Velkaris läuft bereits, antwortet aber nicht. Es wurde nichts verändert. Schließe das andere Velkaris-Fenster oder beende seinen Prozess und starte dann erneut.</translation>
    </message>
</context>
</TS>
