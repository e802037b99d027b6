<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>LanSyncTimeline</name>
    <message>
        <source>Waiting for the other device…</source>
        <translation>Warte auf das andere Gerät…</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>Verbindung wird hergestellt…</translation>
    </message>
    <message>
        <source>Loading entries…</source>
        <translation>Einträge werden geladen…</translation>
    </message>
    <message>
        <source>Encrypting…</source>
        <translation>Verschlüsselung läuft…</translation>
    </message>
    <message>
        <source>Transferring…</source>
        <translation>Übertrage…</translation>
    </message>
    <message>
        <source>Applying changes…</source>
        <translation>Änderungen werden übernommen…</translation>
    </message>
</context>
<context>
    <name>velkaris::LanQrCodeSection</name>
    <message>
        <source>Scan this code on the other device</source>
        <translation>Diesen Code auf dem anderen Gerät scannen</translation>
    </message>
    <message>
        <source>Copy pairing text</source>
        <translation>Kopplungstext kopieren</translation>
    </message>
    <message>
        <source>Pairing text copied.</source>
        <translation>Kopplungstext kopiert.</translation>
    </message>
</context>
<context>
    <name>velkaris::LanSyncProgressDialog</name>
    <message>
        <source>Could not render the QR code. Try again.</source>
        <translation>QR-Code konnte nicht angezeigt werden. Bitte erneut versuchen.</translation>
    </message>
    <message>
        <source>Transferring… %1%</source>
        <translation>Übertrage… %1%</translation>
    </message>
    <message>
        <source>Wi‑Fi sync</source>
        <translation>WLAN-Sync</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>velkaris::LanQrScanScreen</name>
    <message>
        <source>Open a picture of the QR code</source>
        <translation>Bild des QR-Codes öffnen</translation>
    </message>
    <message>
        <source>Not a valid Velkaris sync code.</source>
        <translation>Kein gültiger Velkaris-Sync-Code.</translation>
    </message>
    <message>
        <source>QR code expired. Generate a new one.</source>
        <translation>QR-Code abgelaufen. Bitte einen neuen erzeugen.</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>QR-Code scannen</translation>
    </message>
    <message>
        <source>Hold the QR code shown on the other device in front of the camera.</source>
        <translation>Halten Sie den QR-Code des anderen Geräts vor die Kamera.</translation>
    </message>
    <message>
        <source>This computer has no camera. Paste the pairing text that the other device copies under its QR code, or open a picture of the code.</source>
        <translation>Dieser Computer hat keine Kamera. Fügen Sie den Kopplungstext ein, den das andere Gerät unter seinem QR-Code kopiert, oder öffnen Sie ein Bild des Codes.</translation>
    </message>
    <message>
        <source>Pairing text</source>
        <translation>Kopplungstext</translation>
    </message>
    <message>
        <source>Use pairing text</source>
        <translation>Kopplungstext verwenden</translation>
    </message>
    <message>
        <source>Open picture…</source>
        <translation>Bild öffnen…</translation>
    </message>
</context>
</TS>
