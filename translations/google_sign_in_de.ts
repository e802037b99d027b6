<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>LoopbackGoogleSignIn</name>
    <message>
        <source>Velkaris has received the answer of the sign-in. You can close this page.</source>
        <translation>Velkaris hat die Antwort der Anmeldung erhalten. Du kannst diese Seite schließen.</translation>
    </message>
    <message>
        <source>Google sign-in</source>
        <translation>Google-Anmeldung</translation>
    </message>
    <message>
        <source>Continue the sign-in in your browser. This window closes once Google has answered.</source>
        <translation>Setze die Anmeldung im Browser fort. Dieses Fenster schließt sich, sobald Google geantwortet hat.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
