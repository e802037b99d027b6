<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::SecretRevealWarningDialog</name>
    <message>
        <source>Handle this secret with extreme care</source>
        <translation>Gehe mit diesem Geheimnis äußerst vorsichtig um</translation>
    </message>
    <message>
        <source>• Do not show it to anyone — not support staff, not friends, not Tarnweave.</source>
        <translation>• Zeige sie niemandem — nicht dem Support, nicht Freunden, nicht Tarnweave.</translation>
    </message>
    <message>
        <source>• Make sure nobody is looking over your shoulder (people nearby, cameras, screen sharing).</source>
        <translation>• Achte darauf, dass dir niemand über die Schulter schaut (Personen in der Nähe, Kameras, Bildschirmfreigabe).</translation>
    </message>
    <message>
        <source>• Do not let anyone pressure or coerce you into revealing it.</source>
        <translation>• Lass dich von niemandem überreden oder zwingen, sie zu zeigen.</translation>
    </message>
    <message>
        <source>• Never store or publish it where others can access it (chat, email, cloud notes, screenshots, social media).</source>
        <translation>• Speichere oder veröffentliche sie nirgends, wo andere Zugriff haben (Chat, E-Mail, Cloud-Notizen, Screenshots, soziale Medien).</translation>
    </message>
    <message>
        <source>• Prefer writing it down offline and keeping that copy in a safe place.</source>
        <translation>• Am besten offline aufschreiben und an einem sicheren Ort aufbewahren.</translation>
    </message>
    <message>
        <source>You are about to reveal your recovery phrase or private key. Anyone who sees or copies it can take full control of your proof identity.</source>
        <translation>Du bist dabei, deine Wiederherstellungsphrase oder deinen privaten Schlüssel anzuzeigen. Wer sie sieht oder kopiert, kann deine Nachweis-Identität vollständig übernehmen.</translation>
    </message>
    <message>
        <source>If you lose this secret, nobody can restore it for you — including Tarnweave. Velkaris cannot recover a lost recovery phrase or private key.</source>
        <translation>Geht dieses Geheimnis verloren, kann es niemand wiederherstellen — auch nicht Tarnweave. Velkaris kann eine verlorene Wiederherstellungsphrase oder einen privaten Schlüssel nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>Only continue if you understand these risks and still need to view it.</source>
        <translation>Fahre nur fort, wenn du die Risiken verstehst und sie wirklich ansehen musst.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Show secret</source>
        <translation>Geheimnis anzeigen</translation>
    </message>
    <message>
        <source>Show in %1s</source>
        <translation>Anzeigen in %1s</translation>
    </message>
</context>
<context>
    <name>velkaris::RestoreBackupDialog</name>
    <message>
        <source>Restore from backup</source>
        <translation>Aus Backup wiederherstellen</translation>
    </message>
    <message>
        <source>Scan the QR code from your backup PDF or paste the recovery phrase / private key.</source>
        <translation>QR-Code aus dem Backup-PDF scannen oder Wiederherstellungsphrase / Privatschlüssel einfügen.</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>QR-Code scannen</translation>
    </message>
    <message>
        <source>Recovery phrase, private key, or QR payload</source>
        <translation>Wortliste, Privatschlüssel oder QR-Inhalt</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Replace current identity?</source>
        <translation>Aktuelle Identität ersetzen?</translation>
    </message>
    <message>
        <source>This replaces the active proof key on this device. Existing proofs remain on-chain but future proofs use the restored key.</source>
        <translation>Ersetzt den aktiven Nachweis-Schlüssel auf diesem Gerät. Bestehende On-Chain-Nachweise bleiben; künftige nutzen den wiederhergestellten Schlüssel.</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
</context>
<context>
    <name>velkaris::WalletBackupQrScanScreen</name>
    <message>
        <source>Not a valid Velkaris wallet backup QR code.</source>
        <translation>Kein gültiger Velkaris-Wallet-Backup-QR-Code.</translation>
    </message>
    <message>
        <source>No QR code found in this picture.</source>
        <translation>In diesem Bild wurde kein QR-Code gefunden.</translation>
    </message>
    <message>
        <source>Open picture of the QR code</source>
        <translation>Bild des QR-Codes öffnen</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>QR-Code scannen</translation>
    </message>
    <message>
        <source>Point the camera at the QR code on your backup PDF.</source>
        <translation>Kamera auf den QR-Code im Backup-PDF richten.</translation>
    </message>
    <message>
        <source>This computer has no camera for scanning. Paste the text of the QR code, or open a picture of it.</source>
        <translation>Dieser Computer hat keine Kamera zum Scannen. Den Text des QR-Codes einfügen oder ein Bild davon öffnen.</translation>
    </message>
    <message>
        <source>QR code text</source>
        <translation>Text des QR-Codes</translation>
    </message>
    <message>
        <source>Use text</source>
        <translation>Text übernehmen</translation>
    </message>
    <message>
        <source>Open picture…</source>
        <translation>Bild öffnen…</translation>
    </message>
</context>
<context>
    <name>velkaris::WalletBackupService</name>
    <message>
        <source>Save wallet backup</source>
        <translation>Wallet-Backup speichern</translation>
    </message>
</context>
<context>
    <name>velkaris::IdentityScreen</name>
    <message>
        <source>Sepolia (testnet)</source>
        <translation>Sepolia (Testnet)</translation>
    </message>
    <message>
        <source>Velkaris Wallet Backup</source>
        <translation>Velkaris Wallet-Backup</translation>
    </message>
    <message>
        <source>CONFIDENTIAL — Contains your recovery phrase and private key. Do not share. Anyone with this document can sign proofs as you.</source>
        <translation>VERTRAULICH — Enthält Wiederherstellungsphrase und privaten Schlüssel. Nicht teilen. Mit diesem Dokument kann jemand Nachweise in Ihrem Namen signieren.</translation>
    </message>
    <message>
        <source>Your address</source>
        <translation>Ihre Adresse</translation>
    </message>
    <message>
        <source>Recovery phrase (12 words)</source>
        <translation>Wiederherstellungsphrase (12 Wörter)</translation>
    </message>
    <message>
        <source>Private key</source>
        <translation>Privater Schlüssel</translation>
    </message>
    <message>
        <source>This wallet was created before recovery phrases were added. Use the private key or QR above.</source>
        <translation>Diese Wallet wurde vor Einführung der Wortliste erstellt. Privatschlüssel oder QR oben nutzen.</translation>
    </message>
    <message>
        <source>Scan to restore (recovery phrase or private key).</source>
        <translation>Scannen zur Wiederherstellung (Wortliste oder Privatschlüssel).</translation>
    </message>
    <message>
        <source>Standard BIP-39 recovery phrase (Ethereum path m/44'/60'/0'/0/0). Keep this PDF offline.</source>
        <translation>Standard BIP-39-Wortliste (Ethereum-Pfad m/44'/60'/0'/0/0). PDF offline aufbewahren.</translation>
    </message>
    <message>
        <source>Create wallet backup?</source>
        <translation>Wallet-Backup erstellen?</translation>
    </message>
    <message>
        <source>The PDF contains your recovery phrase, private key, and a QR code. Store it offline in a safe place. Anyone with this file controls your proof identity.</source>
        <translation>Das PDF enthält Ihre Wiederherstellungsphrase, den privaten Schlüssel und einen QR-Code. Offline sicher aufbewahren. Wer diese Datei hat, kontrolliert Ihre Nachweis-Identität.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Create backup PDF</source>
        <translation>Backup-PDF erstellen</translation>
    </message>
    <message>
        <source>Backup saved to %1</source>
        <translation>Backup gespeichert unter %1</translation>
    </message>
    <message>
        <source>Backup not saved.</source>
        <translation>Backup nicht gespeichert.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Identity restored.</source>
        <translation>Identität wiederhergestellt.</translation>
    </message>
    <message>
        <source>Address copied</source>
        <translation>Adresse kopiert</translation>
    </message>
    <message>
        <source>Identity</source>
        <translation>Identität</translation>
    </message>
    <message>
        <source>Internal wallet (default)</source>
        <translation>Interne Wallet (Standard)</translation>
    </message>
    <message>
        <source>On first start Velkaris creates a local key with a 12-word recovery phrase on this device. Back it up before reinstalling.</source>
        <translation>Beim ersten Start legt Velkaris einen lokalen Schlüssel mit 12-Wort-Wiederherstellungsphrase auf diesem Gerät an. Vor Neuinstallation sichern.</translation>
    </message>
    <message>
        <source>You can restore from backup PDF or re-derive from your wallet</source>
        <translation>Wiederherstellung per Backup-PDF oder Wallet</translation>
    </message>
    <message>
        <source>Local key (generated on this device)</source>
        <translation>Lokaler Schlüssel (auf diesem Gerät erzeugt)</translation>
    </message>
    <message>
        <source>Restored from backup</source>
        <translation>Aus Backup wiederhergestellt</translation>
    </message>
    <message>
        <source>Derived from external wallet (recoverable)</source>
        <translation>Aus externer Wallet abgeleitet (wiederherstellbar)</translation>
    </message>
    <message>
        <source>Identity type</source>
        <translation>Identitätstyp</translation>
    </message>
    <message>
        <source>Linked wallet (owner)</source>
        <translation>Verknüpfte Wallet (Owner)</translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Open in block explorer</source>
        <translation>Im Block-Explorer öffnen</translation>
    </message>
    <message>
        <source>Hide secret</source>
        <translation>Geheimnis verbergen</translation>
    </message>
    <message>
        <source>Show secret</source>
        <translation>Geheimnis anzeigen</translation>
    </message>
    <message>
        <source>No recovery phrase stored (legacy key — use private key backup).</source>
        <translation>Keine Wiederherstellungsphrase gespeichert (älterer Schlüssel — Privatschlüssel-Backup nutzen).</translation>
    </message>
    <message>
        <source>No key available</source>
        <translation>Kein Schlüssel verfügbar</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Ready for gasless proofs</source>
        <translation>Bereit für gaslose Nachweise</translation>
    </message>
    <message>
        <source>Will activate on first proof</source>
        <translation>Wird beim ersten Nachweis aktiviert</translation>
    </message>
    <message>
        <source>Account status</source>
        <translation>Kontostatus</translation>
    </message>
    <message>
        <source>Sponsored — no ETH needed</source>
        <translation>Gesponsert — kein ETH nötig</translation>
    </message>
    <message>
        <source>Proof is not available in this build.</source>
        <translation>Nachweis ist in diesem Build nicht verfügbar.</translation>
    </message>
    <message>
        <source>Transaction fees</source>
        <translation>Transaktionsgebühren</translation>
    </message>
    <message>
        <source>Restore identity</source>
        <translation>Identität wiederherstellen</translation>
    </message>
    <message>
        <source>After reinstall or on a new device: restore your previous local key from backup, or re-derive from your wallet (one signature).</source>
        <translation>Nach Neuinstallation: lokalen Schlüssel aus Backup laden oder per Wallet neu ableiten (eine Signatur).</translation>
    </message>
    <message>
        <source>Restore from backup</source>
        <translation>Aus Backup wiederherstellen</translation>
    </message>
    <message>
        <source>Wallet-linked identity</source>
        <translation>Wallet-verknüpfte Identität</translation>
    </message>
    <message>
        <source>Connect MetaMask or another wallet once via WalletConnect. Velkaris derives a local key — no wallet prompt per proof. Sign again after reinstall to recover the same key.</source>
        <translation>MetaMask oder eine andere Wallet einmal per WalletConnect verbinden. Velkaris leitet einen lokalen Schlüssel ab — kein Wallet-Prompt pro Beweis. Nach Neuinstallation erneut signieren für denselben Schlüssel.</translation>
    </message>
    <message>
        <source>Link wallet</source>
        <translation>Wallet verknüpfen</translation>
    </message>
    <message>
        <source>View registry on Etherscan</source>
        <translation>Registry auf Etherscan ansehen</translation>
    </message>
</context>
<context>
    <name>velkaris::WalletLinkScreen</name>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Could not open the wallet link.</source>
        <translation>Der Wallet-Link konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Link wallet</source>
        <translation>Wallet verknüpfen</translation>
    </message>
    <message>
        <source>WalletConnect is not configured. Add VELKARIS_WALLETCONNECT_PROJECT_ID to assets/config/velkaris_contract.json (Reown Cloud project ID).</source>
        <translation>WalletConnect ist nicht konfiguriert. VELKARIS_WALLETCONNECT_PROJECT_ID in assets/config/velkaris_contract.json eintragen (Reown Cloud Projekt-ID).</translation>
    </message>
    <message>
        <source>The wallet link page is not configured. Add VELKARIS_WALLET_LINK_URL to assets/config/velkaris_contract.json.</source>
        <translation>Die Wallet-Verknüpfungsseite ist nicht konfiguriert. VELKARIS_WALLET_LINK_URL in assets/config/velkaris_contract.json eintragen.</translation>
    </message>
    <message>
        <source>Open wallet page in browser</source>
        <translation>Wallet-Seite im Browser öffnen</translation>
    </message>
    <message>
        <source>Choose your wallet in the browser dialog, then confirm the one-time Velkaris signature.</source>
        <translation>Wallet im Browser-Dialog wählen und die einmalige Velkaris-Signatur bestätigen.</translation>
    </message>
</context>
</TS>
