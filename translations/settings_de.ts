<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>velkaris::AboutScreen</name>
    <message>
        <source>About Velkaris</source>
        <translation>Über Velkaris</translation>
    </message>
    <message>
        <source>Your notes stay yours — local-first, encrypted, and verifiable.</source>
        <translation>Deine Notizen bleiben deine — lokal, verschlüsselt und nachweisbar.</translation>
    </message>
    <message>
        <source>Velkaris is a mind manager for your notes, links, shared content and tags. Everything lives on your device by default. We run no notes backend and cannot read what you write.</source>
        <translation>Velkaris ist ein Mind Manager für deine Notizen, Links, geteilten Inhalte und Tags. Alles liegt standardmäßig auf deinem Gerät. Wir betreiben kein Notiz-Backend und können nicht lesen, was du schreibst.</translation>
    </message>
    <message>
        <source>Backups and sync that leave your device are encrypted end to end, on the device, before they go. Without your password those copies are useless to anyone — us included.</source>
        <translation>Backups und Sync, die dein Gerät verlassen, werden vorher auf dem Gerät Ende-zu-Ende verschlüsselt. Ohne dein Passwort sind diese Kopien für niemanden brauchbar — auch nicht für uns.</translation>
    </message>
    <message>
        <source>Notes can be provable: a cryptographic fingerprint of an entry is registered on a blockchain and shows that the content existed at a point in time, without publishing its title, text, tags or attachments. Only the hash leaves your device.</source>
        <translation>Notizen können nachweisbar sein: Ein kryptografischer Fingerabdruck eines Eintrags wird auf einer Blockchain registriert und zeigt, dass der Inhalt zu einem Zeitpunkt existierte, ohne Titel, Text, Tags oder Anhänge zu veröffentlichen. Nur der Hash verlässt dein Gerät.</translation>
    </message>
    <message>
        <source>Anyone can check such a proof without trusting anybody, through the Lumivex verification client — without relying on our servers or any other custodian.</source>
        <translation>Jeder kann einen solchen Nachweis ohne Vertrauen in andere prüfen, mit dem Lumivex-Verifikations-Client — ohne sich auf unsere Server oder einen anderen Verwahrer zu verlassen.</translation>
    </message>
    <message>
        <source>Velkaris follows the Web3 ethos: you keep sovereignty over your data, proofs are public and can be inspected on chain, and no intermediary has to be trusted.</source>
        <translation>Velkaris folgt dem Web3-Gedanken: Du behältst die Hoheit über deine Daten, Nachweise sind öffentlich und on-chain überprüfbar, und keinem Vermittler muss vertraut werden.</translation>
    </message>
    <message>
        <source>Developed by </source>
        <translation>Entwickelt von </translation>
    </message>
</context>
<context>
    <name>velkaris::DevUnlockDialog</name>
    <message>
        <source>Developer unlock</source>
        <translation>Entwickler-Freischaltung</translation>
    </message>
    <message>
        <source>Paste a signed unlock token issued by the Velkaris team to enable developer tools on this store build.</source>
        <translation>Füge ein signiertes Freischalt-Token ein, das vom Velkaris-Team ausgestellt wurde, um Entwickler-Tools in diesem Store-Build zu aktivieren.</translation>
    </message>
    <message>
        <source>Unlock token</source>
        <translation>Freischalt-Token</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Freischalten</translation>
    </message>
    <message>
        <source>Developer tools unlocked.</source>
        <translation>Entwickler-Tools freigeschaltet.</translation>
    </message>
</context>
<context>
    <name>velkaris::EraseAllDataFlow</name>
    <message>
        <source>Delete all entries?</source>
        <translation>Alle Einträge löschen?</translation>
    </message>
    <message>
        <source>All entries, tags, attachments, and proofs on this device will be permanently deleted. Entries on other devices that have synced remain unchanged there.</source>
        <translation>Alle Einträge, Tags, Anhänge und Proofs auf diesem Gerät werden dauerhaft gelöscht. Auf anderen Geräten, die synchronisiert haben, bleiben die Einträge unverändert.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Additional cleanup</source>
        <translation>Zusätzliche Bereinigung</translation>
    </message>
    <message>
        <source>Choose what else should be removed or reset on this device.</source>
        <translation>Wähle, was auf diesem Gerät zusätzlich entfernt oder zurückgesetzt werden soll.</translation>
    </message>
    <message>
        <source>Delete backup files</source>
        <translation>Backup-Dateien löschen</translation>
    </message>
    <message>
        <source>Removes known .tarvo backups created by Velkaris on this device</source>
        <translation>Entfernt bekannte .tarvo-Backups, die Velkaris auf diesem Gerät erstellt hat</translation>
    </message>
    <message>
        <source>Delete sync folders</source>
        <translation>Sync-Ordner löschen</translation>
    </message>
    <message>
        <source>Removes velkaris-sync data from the local folder, Google Drive, and iCloud</source>
        <translation>Entfernt velkaris-sync-Daten aus lokalem Ordner, Google Drive und iCloud</translation>
    </message>
    <message>
        <source>Reset sync and backup settings</source>
        <translation>Sync- und Backup-Einstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Clears saved passwords, auto-sync intervals, and Google sign-in on this device</source>
        <translation>Löscht gespeicherte Passwörter, Auto-Sync-Intervalle und Google-Anmeldung auf diesem Gerät</translation>
    </message>
</context>
<context>
    <name>velkaris::ErasePhraseDialog</name>
    <message>
        <source>DELETE ALL</source>
        <translation>ALLES LOESCHEN</translation>
    </message>
    <message>
        <source>Final confirmation</source>
        <translation>Letzte Bestätigung</translation>
    </message>
    <message>
        <source>This cannot be undone. Type the phrase below to confirm.</source>
        <translation>Dies kann nicht rückgängig gemacht werden. Gib die Phrase unten ein, um zu bestätigen.</translation>
    </message>
    <message>
        <source>Confirmation phrase</source>
        <translation>Bestätigungsphrase</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Delete everything</source>
        <translation>Alles löschen</translation>
    </message>
</context>
<context>
    <name>velkaris::GraphViewsSettingsScreen</name>
    <message>
        <source>Graph views</source>
        <translation>Graph-Ansichten</translation>
    </message>
    <message>
        <source>Choose which graphs appear in the Graphs tab. At least one must stay on.</source>
        <translation>Wähle, welche Graphen im Graph-Tab angeboten werden. Mindestens einer bleibt aktiv.</translation>
    </message>
    <message>
        <source>Graphs</source>
        <translation>Graphen</translation>
    </message>
</context>
<context>
    <name>velkaris::HelpScreen</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Velkaris is built for people who want their notes to stay private, portable, and under their own control.</source>
        <translation>Velkaris ist für alle, die ihre Notizen privat, portabel und unter eigener Kontrolle behalten wollen.</translation>
    </message>
    <message>
        <source>Your entries live on your device first. No server of ours reads them. Export, backup and sync encrypt on the device, and only you hold the password. Optional blockchain proofs register a fingerprint of an entry without publishing its text.</source>
        <translation>Deine Einträge liegen zuerst auf deinem Gerät. Kein Server von uns liest sie. Export, Backup und Sync verschlüsseln auf dem Gerät, und nur du kennst das Passwort. Optionale Blockchain-Nachweise registrieren einen Fingerabdruck eines Eintrags, ohne seinen Text zu veröffentlichen.</translation>
    </message>
    <message>
        <source>Why Velkaris is the right mind manager</source>
        <translation>Warum Velkaris der richtige Mind Manager ist</translation>
    </message>
    <message>
        <source>Collect and manage ideas and content without folders, trees or a rigid structure — the order grows out of what you write.</source>
        <translation>Sammle und verwalte Ideen und Inhalte ohne Ordner, Bäume oder starre Struktur — die Ordnung wächst aus dem, was du schreibst.</translation>
    </message>
    <message>
        <source>No hierarchy required — capture first, and let structure follow later.</source>
        <translation>Keine Hierarchie nötig — erst festhalten, die Struktur folgt später.</translation>
    </message>
    <message>
        <source>Tags instead of trees — related notes form clusters around your topics.</source>
        <translation>Tags statt Bäume — verwandte Notizen bilden Cluster um deine Themen.</translation>
    </message>
    <message>
        <source>Search across everything — one search covers your whole library.</source>
        <translation>Suche über alles — eine Suche umfasst deine ganze Bibliothek.</translation>
    </message>
    <message>
        <source>Several areas at once — work, study and private life side by side without separate notebooks.</source>
        <translation>Mehrere Bereiche zugleich — Arbeit, Studium und Privates nebeneinander, ohne getrennte Notizbücher.</translation>
    </message>
    <message>
        <source>Privacy and local-first — backups and sync leave the device only encrypted, and only when you choose.</source>
        <translation>Datenschutz und lokal zuerst — Backups und Sync verlassen das Gerät nur verschlüsselt und nur, wenn du es willst.</translation>
    </message>
    <message>
        <source>How to work with Velkaris</source>
        <translation>So arbeitest du mit Velkaris</translation>
    </message>
    <message>
        <source>Capture notes, links and files and give them tags. Browse them as a word cloud, mind map, tag chart or list, and search the whole library. Entries tagged PRIVATE stay hidden until the PIN stored on this device is entered. Back up to an encrypted .tarvo file. Sync over Wi-Fi with another device (scan the QR code, enter the sync password, and both libraries merge) or through an encrypted folder, Google Drive or iCloud.</source>
        <translation>Halte Notizen, Links und Dateien fest und gib ihnen Tags. Durchstöbere sie als Wortwolke, Mindmap, Tag-Diagramm oder Liste und durchsuche die ganze Bibliothek. Einträge mit dem Tag PRIVATE bleiben verborgen, bis die auf diesem Gerät gespeicherte PIN eingegeben wird. Sichere alles in einer verschlüsselten .tarvo-Datei. Synchronisiere per WLAN mit einem anderen Gerät (QR-Code scannen, Sync-Passwort eingeben, beide Bibliotheken werden zusammengeführt) oder über einen verschlüsselten Ordner, Google Drive oder iCloud.</translation>
    </message>
    <message>
        <source>Special lists</source>
        <translation>Sonderlisten</translation>
    </message>
    <message>
        <source>An entry tagged TODO is a checklist. A line starting with # is a block heading: every task up to the next heading belongs to that block, and checking the heading checks the whole block. In the editor that heading stays a section heading with its tasks indented underneath. An entry tagged BIRTHDAY lists one person per line as a name, a date such as 15.03.1990 and an optional group such as Family, separated by commas. Opening such an entry shows the list, not the raw text.</source>
        <translation>Ein Eintrag mit dem Tag TODO ist eine Checkliste. Eine Zeile, die mit # beginnt, ist eine Block-Überschrift: Jede Aufgabe bis zur nächsten Überschrift gehört zu diesem Block, und das Abhaken der Überschrift hakt den ganzen Block ab. Im Editor bleibt diese Überschrift eine Abschnittsüberschrift mit eingerückten Aufgaben darunter. Ein Eintrag mit dem Tag BIRTHDAY führt pro Zeile eine Person mit Namen, einem Datum wie 15.03.1990 und einer optionalen Gruppe wie Familie, durch Kommas getrennt. Beim Öffnen eines solchen Eintrags erscheint die Liste, nicht der Rohtext.</translation>
    </message>
    <message>
        <source>Provable entries</source>
        <translation>Beweisbare Einträge</translation>
    </message>
    <message>
        <source>An optional on-chain proof anchors a cryptographic fingerprint of an entry on a public blockchain. It shows that the content existed at a point in time without publishing the title, body, tags or attachments: a verifier sees only the hash.</source>
        <translation>Ein optionaler On-Chain-Nachweis verankert einen kryptografischen Fingerabdruck eines Eintrags auf einer öffentlichen Blockchain. Er zeigt, dass der Inhalt zu einem Zeitpunkt existierte, ohne Titel, Text, Tags oder Anhänge zu veröffentlichen: Wer prüft, sieht nur den Hash.</translation>
    </message>
    <message>
        <source>All chain data is read and verified exclusively through the stateless verification client, whose chain reads are proved locally on your device, so no RPC node, indexer or other provider has to be trusted. The footer mark "secured and verified by lumivex.stateless" stands for this guarantee.</source>
        <translation>Alle Chain-Daten werden ausschließlich über den zustandslosen Verifikations-Client gelesen und geprüft, dessen Chain-Abfragen lokal auf deinem Gerät bewiesen werden. So muss keinem RPC-Knoten, Indexer oder anderen Anbieter vertraut werden. Das Fußzeilen-Zeichen „secured and verified by lumivex.stateless“ steht für diese Zusicherung.</translation>
    </message>
    <message>
        <source>Frequently asked questions</source>
        <translation>Häufig gestellte Fragen</translation>
    </message>
    <message>
        <source>Where is my data stored?</source>
        <translation>Wo werden meine Daten gespeichert?</translation>
    </message>
    <message>
        <source>In a local database on your device. We host no notes. Encrypted backups and sync files go only where you choose.</source>
        <translation>In einer lokalen Datenbank auf deinem Gerät. Wir hosten keine Notizen. Verschlüsselte Backups und Sync-Dateien landen nur dort, wo du es bestimmst.</translation>
    </message>
    <message>
        <source>What if I forget my backup or sync password?</source>
        <translation>Was passiert, wenn ich mein Backup- oder Sync-Passwort vergesse?</translation>
    </message>
    <message>
        <source>Encrypted .tarvo files and sync data cannot be opened without it, and there is no way to get a lost password back. Store it somewhere safe, for example in a password manager.</source>
        <translation>Verschlüsselte .tarvo-Dateien und Sync-Daten lassen sich ohne es nicht öffnen, und ein verlorenes Passwort lässt sich nicht wiederherstellen. Bewahre es sicher auf, zum Beispiel in einem Passwort-Manager.</translation>
    </message>
    <message>
        <source>One device hosts and shows a QR code, the other scans it, and both use the same sync password. Entries are matched by their ID and merged: newer edits win, identical copies are skipped. A shared folder, Google Drive or iCloud work with the same password.</source>
        <translation>Ein Gerät startet die Verbindung und zeigt einen QR-Code, das andere scannt ihn, und beide nutzen dasselbe Sync-Passwort. Einträge werden über ihre ID zugeordnet und zusammengeführt: Neuere Änderungen gewinnen, identische Kopien werden übersprungen. Ein geteilter Ordner, Google Drive oder iCloud funktionieren mit demselben Passwort.</translation>
    </message>
    <message>
        <source>What is an on-chain proof?</source>
        <translation>Was ist ein On-Chain-Nachweis?</translation>
    </message>
    <message>
        <source>A cryptographic fingerprint of an entry, registered on a public blockchain. It proves that the content existed at a point in time without revealing it. See "Provable entries" above.</source>
        <translation>Ein kryptografischer Fingerabdruck eines Eintrags, registriert auf einer öffentlichen Blockchain. Er beweist, dass der Inhalt zu einem Zeitpunkt existierte, ohne ihn preiszugeben. Siehe „Beweisbare Einträge“ oben.</translation>
    </message>
    <message>
        <source>How do TODO blocks work?</source>
        <translation>Wie funktionieren TODO-Blöcke?</translation>
    </message>
    <message>
        <source>A line starting with # opens a block that runs to the next heading. Checking the heading checks every task in it, unchecking clears them. In the editor the heading is a section title with the tasks indented. A ! before a task marks it as priority.</source>
        <translation>Eine Zeile, die mit # beginnt, eröffnet einen Block bis zur nächsten Überschrift. Das Abhaken der Überschrift hakt jede Aufgabe darin ab, das Entfernen des Hakens setzt sie zurück. Im Editor ist die Überschrift ein Abschnittstitel mit eingerückten Aufgaben. Ein ! vor einer Aufgabe markiert sie als Priorität.</translation>
    </message>
    <message>
        <source>How do I add a birthday?</source>
        <translation>Wie trage ich einen Geburtstag ein?</translation>
    </message>
    <message>
        <source>Tag the entry BIRTHDAY (or GEBURTSTAG) and write one person per line: a name, a date such as 15.03.1990 and, after another comma, an optional group. The birthday list and the entry show name, date, group and the next birthday.</source>
        <translation>Gib dem Eintrag das Tag BIRTHDAY (oder GEBURTSTAG) und schreibe pro Zeile eine Person: einen Namen, ein Datum wie 15.03.1990 und nach einem weiteren Komma eine optionale Gruppe. Die Geburtstagsliste und der Eintrag zeigen Name, Datum, Gruppe und den nächsten Geburtstag.</translation>
    </message>
    <message>
        <source>What does the PRIVATE tag do?</source>
        <translation>Was bewirkt das Tag PRIVATE?</translation>
    </message>
    <message>
        <source>The entry stays hidden until the PIN from the security settings is entered. The PIN lives only on this device and locks viewing there; it is not a password for backups or sync.</source>
        <translation>Der Eintrag bleibt verborgen, bis die PIN aus den Sicherheitseinstellungen eingegeben wird. Die PIN gibt es nur auf diesem Gerät und sie sperrt dort die Ansicht; sie ist kein Passwort für Backups oder Sync.</translation>
    </message>
    <message>
        <source>How does Wi‑Fi sync work?</source>
        <translation>Wie funktioniert WLAN-Sync?</translation>
    </message>
</context>
<context>
    <name>velkaris::LanguageSettingsScreen</name>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Systemstandard</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
</context>
<context>
    <name>velkaris::PrivacyScreen</name>
    <message>
        <source>Privacy &amp; legal</source>
        <translation>Datenschutz &amp; Rechtliches</translation>
    </message>
    <message>
        <source>Privacy by design — aligned with GDPR principles such as data minimisation and purpose limitation. This page also contains our disclaimer and imprint.</source>
        <translation>Privacy by Design — im Einklang mit DSGVO-Grundsätzen wie Datensparsamkeit und Zweckbindung. Auf dieser Seite findest du außerdem Haftungsausschluss und Impressum.</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>We do not collect or process your note content, tags, attachments or sync data within the meaning of the GDPR, and we run no service that stores or analyses your entries. All entries stay on your device; exports and sync files are encrypted on the device before they leave it (AES-256-GCM with a password of your choice).</source>
        <translation>Wir erheben oder verarbeiten keine Notizinhalte, Tags, Anhänge oder Sync-Daten im Sinne der DSGVO und betreiben keinen Dienst, der deine Einträge speichert oder auswertet. Alle Einträge bleiben auf deinem Gerät; Exporte und Sync-Dateien werden auf dem Gerät verschlüsselt, bevor sie es verlassen (AES-256-GCM mit einem Passwort deiner Wahl).</translation>
    </message>
    <message>
        <source>Synchronisation uses only paths you control: device to device over Wi-Fi with a QR code, or your own cloud storage such as Google Drive or a folder you choose — never sync servers of ours. We never have access to, sight of or copies of your data.</source>
        <translation>Die Synchronisation nutzt nur Wege, die du kontrollierst: von Gerät zu Gerät per WLAN mit QR-Code oder deinen eigenen Cloud-Speicher wie Google Drive oder einen Ordner deiner Wahl — niemals Sync-Server von uns. Wir haben nie Zugriff auf deine Daten, Einblick in sie oder Kopien davon.</translation>
    </message>
    <message>
        <source>Optional network use: when you capture a URL you may ask for a link preview. Only that URL is fetched from the public web to suggest a title and tags — never the entry text.</source>
        <translation>Optionale Netzwerknutzung: Wenn du eine URL erfasst, kannst du eine Link-Vorschau anfordern. Dann wird nur diese URL aus dem öffentlichen Web geladen, um Titel und Tags vorzuschlagen — niemals der Eintragstext.</translation>
    </message>
    <message>
        <source>Your responsibility</source>
        <translation>Deine Verantwortung</translation>
    </message>
    <message>
        <source>Like a sheet of paper: you decide what is written, where it is stored and with whom it is shared. We are neither custodian nor host, and we can neither view, audit, restore nor delete your entries.</source>
        <translation>Wie bei einem Blatt Papier entscheidest du, was darauf steht, wo es liegt und mit wem du es teilst. Wir sind weder Verwahrer noch Host und können deine Einträge weder einsehen, prüfen, wiederherstellen noch löschen.</translation>
    </message>
    <message>
        <source>Disclaimer</source>
        <translation>Haftungsausschluss</translation>
    </message>
    <message>
        <source>You use the software at your own risk — for your backups, passwords, sync paths, optional blockchain proofs and the lawfulness of your content. The software comes without warranty and without liability for data loss, sync conflicts, outside services (cloud providers, e-mail, blockchains) or damages, except where the law does not allow liability to be excluded.</source>
        <translation>Du nutzt die Software auf eigenes Risiko — für deine Backups, Passwörter, Sync-Wege, optionalen Blockchain-Nachweise und die Rechtmäßigkeit deiner Inhalte. Die Software wird ohne Gewährleistung und ohne Haftung für Datenverlust, Sync-Konflikte, Dienste Dritter (Cloud-Anbieter, E-Mail, Blockchains) oder Schäden bereitgestellt, soweit das Gesetz einen Haftungsausschluss zulässt.</translation>
    </message>
    <message>
        <source>Terms of use</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>By using the software you accept these terms. It is local software, not a cloud notes service. You alone are responsible for your content, backups, passwords and lawful use. We may update or discontinue the software; data you have already exported stays yours. German law applies where permitted, excluding the UN Convention on Contracts for the International Sale of Goods; the place of jurisdiction is our registered seat where permitted.</source>
        <translation>Mit der Nutzung der Software akzeptierst du diese Bedingungen. Sie ist lokale Software, kein Cloud-Notizdienst. Du allein bist für deine Inhalte, Backups, Passwörter und die rechtmäßige Nutzung verantwortlich. Wir können die Software aktualisieren oder einstellen; bereits exportierte Daten bleiben deine. Soweit zulässig gilt deutsches Recht unter Ausschluss des UN-Kaufrechts; Gerichtsstand ist, soweit zulässig, unser Sitz.</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>If you e-mail us, we process your message only to answer it, on the basis of Art. 6(1)(f) GDPR (our legitimate interest in support), and delete it when it is no longer needed.</source>
        <translation>Wenn du uns eine E-Mail schreibst, verarbeiten wir deine Nachricht nur, um sie zu beantworten, auf Grundlage von Art. 6 Abs. 1 lit. f DSGVO (unser berechtigtes Interesse am Support), und löschen sie, sobald sie nicht mehr benötigt wird.</translation>
    </message>
    <message>
        <source>Imprint</source>
        <translation>Impressum</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>Deutschland</translation>
    </message>
    <message>
        <source>E-mail: %1</source>
        <translation>E-Mail: %1</translation>
    </message>
    <message>
        <source>Web: %1</source>
        <translation>Web: %1</translation>
    </message>
    <message>
        <source>Register court: %1</source>
        <translation>Registergericht: %1</translation>
    </message>
    <message>
        <source>Register number: %1</source>
        <translation>Registernummer: %1</translation>
    </message>
    <message>
        <source>VAT ID: %1</source>
        <translation>USt-IdNr.: %1</translation>
    </message>
    <message>
        <source>Managing directors: %1</source>
        <translation>Geschäftsführung: %1</translation>
    </message>
</context>
<context>
    <name>velkaris::SecurityAdministrationSection</name>
    <message>
        <source>Private PIN saved</source>
        <translation>Private PIN gespeichert</translation>
    </message>
    <message>
        <source>Private PIN changed</source>
        <translation>Private PIN geändert</translation>
    </message>
    <message>
        <source>Private entries locked</source>
        <translation>Private Einträge gesperrt</translation>
    </message>
    <message>
        <source>Reset private PIN?</source>
        <translation>Private PIN zurücksetzen?</translation>
    </message>
    <message>
        <source>The PIN is only a viewing lock on this device — entry text is not separately encrypted. Resetting lets anyone using this device set a new PIN and read private entries. Type the phrase below to confirm.</source>
        <translation>Die PIN ist nur eine Ansichtssperre auf diesem Gerät — der Eintragstext ist nicht separat verschlüsselt. Nach dem Zurücksetzen kann jeder mit Zugriff auf dieses Gerät eine neue PIN setzen und private Einträge lesen. Tippe zur Bestätigung die Phrase unten ein.</translation>
    </message>
    <message>
        <source>RESET PRIVATE PIN</source>
        <translation>PRIVATE PIN ZURUECKSETZEN</translation>
    </message>
    <message>
        <source>Reset PIN</source>
        <translation>PIN zurücksetzen</translation>
    </message>
    <message>
        <source>Private PIN removed</source>
        <translation>Private PIN entfernt</translation>
    </message>
    <message>
        <source>All local entries were deleted.</source>
        <translation>Alle lokalen Einträge wurden gelöscht.</translation>
    </message>
    <message>
        <source>Change private PIN</source>
        <translation>Private PIN ändern</translation>
    </message>
    <message>
        <source>Replace the PIN used for private entries</source>
        <translation>PIN für private Einträge ersetzen</translation>
    </message>
    <message>
        <source>Lock private entries now</source>
        <translation>Private Einträge jetzt sperren</translation>
    </message>
    <message>
        <source>Hide private content until the PIN is entered again</source>
        <translation>Privaten Inhalt verbergen, bis die PIN erneut eingegeben wird</translation>
    </message>
    <message>
        <source>Reset private PIN</source>
        <translation>Private PIN zurücksetzen</translation>
    </message>
    <message>
        <source>Remove the PIN after confirmation. Anyone with this device can then set a new PIN and open private entries.</source>
        <translation>PIN nach Bestätigung entfernen. Wer dieses Gerät nutzt, kann danach eine neue PIN setzen und private Einträge öffnen.</translation>
    </message>
    <message>
        <source>Set private PIN</source>
        <translation>Private PIN festlegen</translation>
    </message>
    <message>
        <source>Required to view and edit entries tagged PRIVATE</source>
        <translation>Nötig, um Einträge mit dem Tag PRIVATE anzuzeigen und zu bearbeiten</translation>
    </message>
    <message>
        <source>Delete all entries</source>
        <translation>Alle Einträge löschen</translation>
    </message>
    <message>
        <source>Permanently remove all notes on this device</source>
        <translation>Alle Notizen auf diesem Gerät dauerhaft entfernen</translation>
    </message>
</context>
<context>
    <name>velkaris::SettingsScreen</name>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Follow system appearance</source>
        <translation>Systemeinstellung für Darstellung</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>Topics</source>
        <translation>Themen</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>Wolke</translation>
    </message>
    <message>
        <source>Graphs</source>
        <translation>Graphen</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Start view</source>
        <translation>Startansicht</translation>
    </message>
    <message>
        <source>Graph animations</source>
        <translation>Graph-Animationen</translation>
    </message>
    <message>
        <source>Animate graph views when they appear</source>
        <translation>Graph-Ansichten beim Erscheinen animieren</translation>
    </message>
    <message>
        <source>Graph views</source>
        <translation>Graph-Ansichten</translation>
    </message>
    <message>
        <source>Word cloud colors</source>
        <translation>Wortwolken-Farben</translation>
    </message>
    <message>
        <source>Show trashed entries</source>
        <translation>Gelöschte Einträge anzeigen</translation>
    </message>
    <message>
        <source>Include entries in the trash in home views</source>
        <translation>Einträge im Papierkorb in den Home-Ansichten einblenden</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>TODO list</source>
        <translation>TODO-Liste</translation>
    </message>
    <message>
        <source>Collect entries tagged TODO on a checklist page</source>
        <translation>Einträge mit Tag TODO auf einer Checklisten-Seite sammeln</translation>
    </message>
    <message>
        <source>Birthdays</source>
        <translation>Geburtstage</translation>
    </message>
    <message>
        <source>Collect entries tagged BIRTHDAY on a calendar page</source>
        <translation>Einträge mit Tag BIRTHDAY auf einer Kalenderseite sammeln</translation>
    </message>
    <message>
        <source>Identity</source>
        <translation>Identität</translation>
    </message>
    <message>
        <source>Your blockchain identity for proofs</source>
        <translation>Ihre Blockchain-Identität für Nachweise</translation>
    </message>
    <message>
        <source>Proof monitoring</source>
        <translation>Nachweis-Monitoring</translation>
    </message>
    <message>
        <source>Paymaster balance and proof costs</source>
        <translation>Paymaster-Guthaben und Nachweiskosten</translation>
    </message>
    <message>
        <source>Proof</source>
        <translation>Nachweise</translation>
    </message>
    <message>
        <source>Unlocked for </source>
        <translation>Freigeschaltet für </translation>
    </message>
    <message>
        <source>Show advanced proof tools (verify, export)</source>
        <translation>Erweiterte Nachweis-Tools anzeigen (Prüfen, Export)</translation>
    </message>
    <message>
        <source>Developer mode</source>
        <translation>Entwicklermodus</translation>
    </message>
    <message>
        <source>Maintenance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Database cleanup and duplicate review (developer mode)</source>
        <translation>Datenbank-Bereinigung und Duplikat-Prüfung (Entwicklermodus)</translation>
    </message>
    <message>
        <source>Lock developer tools</source>
        <translation>Entwickler-Tools sperren</translation>
    </message>
    <message>
        <source>Removes the unlock from this device. Tap the version five times to unlock again.</source>
        <translation>Entfernt die Freischaltung auf diesem Gerät. Zum erneuten Freischalten fünfmal auf die Version tippen.</translation>
    </message>
    <message>
        <source>Developer tools locked.</source>
        <translation>Entwickler-Tools gesperrt.</translation>
    </message>
    <message>
        <source>About Velkaris</source>
        <translation>Über Velkaris</translation>
    </message>
    <message>
        <source>Local-first · end-to-end encrypted · provable notes</source>
        <translation>Lokal · Ende-zu-Ende verschlüsselt · nachweisbare Notizen</translation>
    </message>
    <message>
        <source>Help &amp; FAQ</source>
        <translation>Hilfe &amp; FAQ</translation>
    </message>
    <message>
        <source>How Velkaris works and answers to common questions</source>
        <translation>So funktioniert Velkaris — und Antworten auf häufige Fragen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
</context>
<context>
    <name>velkaris::SettingsSwitchRow</name>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
</context>
<context>
    <name>velkaris::SettingsValueTexts</name>
    <message>
        <source>System default</source>
        <translation>Systemstandard</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Topics</source>
        <translation>Themen</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>Wolke</translation>
    </message>
    <message>
        <source>Graphs</source>
        <translation>Graphen</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Gold &amp; gray</source>
        <translation>Gold &amp; Grau</translation>
    </message>
    <message>
        <source>Gray, yellow &amp; turquoise</source>
        <translation>Grau, Gelb &amp; Türkis</translation>
    </message>
    <message>
        <source>Colorful</source>
        <translation>Bunt</translation>
    </message>
    <message>
        <source>Gold accents on warm neutral grays (default)</source>
        <translation>Goldene Akzente auf warmen Grautönen (Standard)</translation>
    </message>
    <message>
        <source>Mixed gray, yellow, and turquoise tones</source>
        <translation>Gemischte Grau-, Gelb- und Türkistöne</translation>
    </message>
    <message>
        <source>Vivid mixed colors across the full spectrum</source>
        <translation>Lebhafte Farbmischung über das ganze Spektrum</translation>
    </message>
    <message>
        <source>Mind map</source>
        <translation>Mindmap</translation>
    </message>
    <message>
        <source>Interests</source>
        <translation>Interessen</translation>
    </message>
    <message>
        <source>Pulse</source>
        <translation>Puls</translation>
    </message>
    <message>
        <source>All graphs</source>
        <translation>Alle Graphen</translation>
    </message>
</context>
<context>
    <name>velkaris::WordCloudColorSettingsScreen</name>
    <message>
        <source>Word cloud colors</source>
        <translation>Wortwolken-Farben</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
</context>
</TS>
