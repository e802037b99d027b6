<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::ConfirmPhraseDialog</name>
    <message>
        <source>Type this phrase exactly:</source>
        <translation>Tippe genau diese Phrase:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryListSheet</name>
    <message numerus="yes">
        <source>%n · Entries</source>
        <translation>
            <numerusform>%n · Eintrag</numerusform>
            <numerusform>%n · Einträge</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velkaris::GraphStatePages</name>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
</context>
<context>
    <name>velkaris::PrivateEntryLabels</name>
    <message>
        <source>Private entry</source>
        <translation>Privater Eintrag</translation>
    </message>
</context>
<context>
    <name>velkaris::PrivatePinDialog</name>
    <message>
        <source>Set private PIN</source>
        <translation>Private PIN festlegen</translation>
    </message>
    <message>
        <source>Entries tagged PRIVATE stay locked until this PIN is entered. The PIN is stored only on this device.</source>
        <translation>Einträge mit dem Tag PRIVATE bleiben gesperrt, bis diese PIN eingegeben wird. Die PIN wird nur auf diesem Gerät gespeichert.</translation>
    </message>
    <message>
        <source>Save PIN</source>
        <translation>PIN speichern</translation>
    </message>
    <message>
        <source>Unlock private entry</source>
        <translation>Privaten Eintrag entsperren</translation>
    </message>
    <message>
        <source>Enter your private PIN to view or edit this entry.</source>
        <translation>Gib deine private PIN ein, um diesen Eintrag anzuzeigen oder zu bearbeiten.</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Entsperren</translation>
    </message>
    <message>
        <source>Change private PIN</source>
        <translation>Private PIN ändern</translation>
    </message>
    <message>
        <source>Enter your current PIN, then choose a new one.</source>
        <translation>Gib deine aktuelle PIN ein und wähle dann eine neue.</translation>
    </message>
    <message>
        <source>Change PIN</source>
        <translation>PIN ändern</translation>
    </message>
    <message>
        <source>Current PIN</source>
        <translation>Aktuelle PIN</translation>
    </message>
    <message>
        <source>New PIN</source>
        <translation>Neue PIN</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>Confirm PIN</source>
        <translation>PIN bestätigen</translation>
    </message>
    <message>
        <source>Show PIN</source>
        <translation>PIN anzeigen</translation>
    </message>
    <message>
        <source>Hide PIN</source>
        <translation>PIN verbergen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>PIN must be at least 4 digits.</source>
        <translation>PIN muss mindestens 4 Ziffern haben.</translation>
    </message>
    <message>
        <source>PINs do not match.</source>
        <translation>PINs stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Incorrect PIN.</source>
        <translation>Falsche PIN.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
</context>
</TS>
