<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::BackAction</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>velkaris::BrandLinkLine</name>
    <message>
        <source>by </source>
        <translation>von </translation>
    </message>
    <message>
        <source>secured and verified by </source>
        <translation>gesichert und verifiziert durch </translation>
    </message>
</context>
<context>
    <name>velkaris::LumivexVerifiedMicroTag</name>
    <message>
        <source>verified by </source>
        <translation>verifiziert durch </translation>
    </message>
</context>
</TS>
