<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::WordCloudCanvas</name>
    <message>
        <source>Tap &quot;New&quot; or share content from another app to Velkaris.</source>
        <translation>Tippen Sie auf „Neu“ oder teilen Sie Inhalte aus einer anderen App in Velkaris.</translation>
    </message>
    <message>
        <source>Could not save the word cloud image.</source>
        <translation>Wortwolke konnte nicht als Bild gespeichert werden.</translation>
    </message>
    <message>
        <source>Velkaris word cloud</source>
        <translation>Velkaris-Wortwolke</translation>
    </message>
</context>
</TS>
