<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::DuplicateReviewAction</name>
    <message>
        <source>%1 duplicate entries merged.</source>
        <translation>%1 Duplikat-Einträge zusammengeführt.</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
    <message>
        <source>No duplicate entry groups found.</source>
        <translation>Keine Duplikat-Gruppen gefunden.</translation>
    </message>
</context>
<context>
    <name>velkaris::SyncFailureMessages</name>
    <message>
        <source>Choose a sync folder first.</source>
        <translation>Bitte zuerst einen Sync-Ordner wählen.</translation>
    </message>
    <message>
        <source>Configure a sync folder, connect Google Drive, or connect iCloud first.</source>
        <translation>Bitte zuerst Sync-Ordner, Google Drive oder iCloud einrichten.</translation>
    </message>
    <message>
        <source>Connect Google Drive first.</source>
        <translation>Bitte zuerst Google Drive verbinden.</translation>
    </message>
    <message>
        <source>Connect iCloud first.</source>
        <translation>Bitte zuerst iCloud verbinden.</translation>
    </message>
    <message>
        <source>Connection lost during sync. Stay on this screen and try again.</source>
        <translation>Verbindung während des Syncs abgebrochen. Erneut versuchen.</translation>
    </message>
    <message>
        <source>Could not connect to the other device. Check Wi‑Fi and firewall.</source>
        <translation>Verbindung fehlgeschlagen. WLAN und Firewall prüfen.</translation>
    </message>
    <message>
        <source>Could not prepare iCloud sync storage. Check that the iCloud container is enabled in Xcode and try again.</source>
        <translation>iCloud-Sync-Speicher konnte nicht vorbereitet werden. Prüfe, ob der iCloud-Container in Xcode aktiviert ist, und versuche es erneut.</translation>
    </message>
    <message>
        <source>Could not reach the other device (timeout). Same Wi‑Fi network?</source>
        <translation>Anderes Gerät nicht erreichbar (Zeitüberschreitung). Gleiches WLAN?</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Google Drive is unreachable (DNS/network). Check Wi‑Fi, VPN, and Private DNS, then try again.</source>
        <translation>Google Drive ist nicht erreichbar (DNS/Netzwerk). Prüfe WLAN, VPN und Privates DNS, dann erneut versuchen.</translation>
    </message>
    <message>
        <source>Google Drive sync is not configured in this build.</source>
        <translation>Google-Drive-Sync ist in diesem Build nicht konfiguriert.</translation>
    </message>
    <message>
        <source>Google sign-in expired. Tap Connect to sign in again.</source>
        <translation>Google-Anmeldung abgelaufen. Tippe auf Verbinden, um dich erneut anzumelden.</translation>
    </message>
    <message>
        <source>Pairing failed. Generate a new QR code and try again.</source>
        <translation>Kopplung fehlgeschlagen. Neuen QR-Code erzeugen und erneut versuchen.</translation>
    </message>
    <message>
        <source>QR code expired. Generate a new one.</source>
        <translation>QR-Code abgelaufen. Bitte einen neuen erzeugen.</translation>
    </message>
    <message>
        <source>Sync cancelled.</source>
        <translation>Sync abgebrochen.</translation>
    </message>
    <message>
        <source>Sync finished with a minor error. Check that all entries arrived, then sync again if needed.</source>
        <translation>Sync mit kleiner Störung beendet. Prüfen Sie die Einträge und synchronisieren Sie bei Bedarf erneut.</translation>
    </message>
    <message>
        <source>Wrong password or corrupted sync file.</source>
        <translation>Falsches Passwort oder beschädigte Sync-Datei.</translation>
    </message>
    <message>
        <source>iCloud is still downloading sync files on this device. Wait a moment and try again.</source>
        <translation>iCloud lädt die Sync-Dateien auf diesem Gerät noch herunter. Kurz warten und erneut versuchen.</translation>
    </message>
    <message>
        <source>iCloud is unavailable. Sign in to iCloud in Settings and enable iCloud Drive.</source>
        <translation>iCloud ist nicht verfügbar. Melde dich in den Einstellungen bei iCloud an und aktiviere iCloud Drive.</translation>
    </message>
</context>
<context>
    <name>velkaris::SyncScreen</name>
    <message>
        <source>1. Create two OAuth clients in the same Google Cloud project: a web application client, whose client ID goes under WEB_CLIENT_ID, and the client for this platform, whose client ID goes under IOS_CLIENT_ID in assets/config/gdrive_oauth.json.
2. Enable the Google Drive API for the project.
3. Add the scope drive.file to the OAuth consent screen.
4. Add your Google account as a test user while the app is in testing.
5. Rebuild the application.</source>
        <translation>1. Legen Sie im selben Google-Cloud-Projekt zwei OAuth-Clients an: einen Webanwendungs-Client, dessen Client-ID unter WEB_CLIENT_ID steht, und den Client für diese Plattform, dessen Client-ID unter IOS_CLIENT_ID in assets/config/gdrive_oauth.json steht.
2. Aktivieren Sie die Google-Drive-API für das Projekt.
3. Fügen Sie dem OAuth-Zustimmungsbildschirm den Bereich drive.file hinzu.
4. Tragen Sie Ihr Google-Konto als Testnutzer ein, solange die App im Test ist.
5. Bauen Sie die Anwendung neu.</translation>
    </message>
    <message>
        <source>Automatic sync</source>
        <translation>Automatischer Sync</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Connect Google Drive</source>
        <translation>Google Drive verbinden</translation>
    </message>
    <message>
        <source>Connect iCloud</source>
        <translation>iCloud verbinden</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Every day</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>Every hour</source>
        <translation>Stündlich</translation>
    </message>
    <message>
        <source>Every month</source>
        <translation>Monatlich</translation>
    </message>
    <message>
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message>
        <source>Google Drive setup</source>
        <translation>Google-Drive-Einrichtung</translation>
    </message>
    <message>
        <source>Google Drive sync needs two OAuth clients in the same Google Cloud project. Put the client ID of the web application client under WEB_CLIENT_ID in the packaged file assets/config/gdrive_oauth.json. Never package the client secret.</source>
        <translation>Google-Drive-Sync braucht zwei OAuth-Clients im selben Google-Cloud-Projekt. Tragen Sie die Client-ID des Webanwendungs-Clients unter WEB_CLIENT_ID in die mitgelieferte Datei assets/config/gdrive_oauth.json ein. Das Client-Secret darf nie mitgeliefert werden.</translation>
    </message>
    <message>
        <source>Google account</source>
        <translation>Google-Konto</translation>
    </message>
    <message>
        <source>Google sign-in on macOS needs a signed application with keychain access.

1. Choose a development team for signing in the project settings.
2. Turn on code signing for the macOS application.
3. Create an OAuth client of the type iOS for the application's bundle identifier and put its client ID under IOS_CLIENT_ID in assets/config/gdrive_oauth.json. Do not use a desktop client and do not package a client secret.
4. Run the project's Google OAuth setup script and rebuild the application.

Then check that the signed application's entitlements include keychain access groups.</source>
        <translation>Die Google-Anmeldung unter macOS braucht eine signierte Anwendung mit Keychain-Zugriff.

1. Wählen Sie in den Projekteinstellungen ein Entwicklerteam für die Signatur.
2. Schalten Sie die Code-Signatur für die macOS-Anwendung ein.
3. Legen Sie einen OAuth-Client vom Typ iOS für die Bundle-ID der Anwendung an und tragen Sie seine Client-ID unter IOS_CLIENT_ID in assets/config/gdrive_oauth.json ein. Verwenden Sie keinen Desktop-Client und liefern Sie kein Client-Secret mit.
4. Führen Sie das Google-OAuth-Einrichtungsskript des Projekts aus und bauen Sie die Anwendung neu.

Prüfen Sie danach, ob die Entitlements der signierten Anwendung Keychain-Zugriffsgruppen enthalten.</translation>
    </message>
    <message>
        <source>Google sign-in setup incomplete</source>
        <translation>Google-Anmeldung nicht korrekt eingerichtet</translation>
    </message>
    <message>
        <source>Google sign-in was cancelled.</source>
        <translation>Google-Anmeldung abgebrochen.</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Review duplicate entries</source>
        <translation>Duplikate prüfen</translation>
    </message>
    <message>
        <source>Runs while Velkaris is open and also on startup when the interval has elapsed.</source>
        <translation>Läuft, solange Velkaris geöffnet ist, und beim Start wenn das Intervall abgelaufen ist.</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>QR-Code scannen</translation>
    </message>
    <message>
        <source>Setup help</source>
        <translation>Einrichtungshilfe</translation>
    </message>
    <message>
        <source>Show QR code</source>
        <translation>QR-Code anzeigen</translation>
    </message>
    <message>
        <source>Sync encrypted deltas via your Apple iCloud account. Velkaris stores files in its private iCloud container.</source>
        <translation>Synchronisiert verschlüsselte Deltas über dein Apple-iCloud-Konto. Velkaris speichert Dateien in seinem privaten iCloud-Container.</translation>
    </message>
    <message>
        <source>Sync encrypted deltas via your Google account. Velkaris only accesses files it creates in Drive.</source>
        <translation>Verschlüsselte Deltas über Ihr Google-Konto synchronisieren. Velkaris greift nur auf selbst erstellte Drive-Dateien zu.</translation>
    </message>
    <message>
        <source>Sync notes with another device on the same network via QR code.</source>
        <translation>Notizen per QR-Code mit einem anderen Gerät im selben Netzwerk synchronisieren.</translation>
    </message>
    <message>
        <source>Wi‑Fi sync</source>
        <translation>WLAN-Sync</translation>
    </message>
    <message>
        <source>iCloud</source>
        <translation>iCloud</translation>
    </message>
    <message>
        <source>iCloud account</source>
        <translation>iCloud-Konto</translation>
    </message>
    <message>
        <source>iCloud sync enabled.</source>
        <translation>iCloud-Sync aktiviert.</translation>
    </message>
</context>
<context>
    <name>velkaris::SyncScreen::icloud</name>
    <message>
        <source>Runs while Velkaris is open and also on startup when the interval has elapsed.</source>
        <translation>Läuft, solange Velkaris geöffnet ist, und beim Start, wenn das Intervall abgelaufen ist.</translation>
    </message>
</context>
</TS>
