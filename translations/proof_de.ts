<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ProveEntryFlow</name>
    <message>
        <source>Unlock this private entry to create a proof.</source>
        <translation>Entsperre diesen privaten Eintrag, um einen Nachweis zu erstellen.</translation>
    </message>
    <message>
        <source>Blockchain proof is active for this entry</source>
        <translation>Blockchain-Nachweis ist für diesen Eintrag aktiv</translation>
    </message>
    <message>
        <source>Proof submitted — awaiting confirmation</source>
        <translation>Nachweis übermittelt — Bestätigung ausstehend</translation>
    </message>
    <message>
        <source>Proof is not available in this build (blockchain settings are missing). Install a build with proof configuration or contact support.</source>
        <translation>Nachweis ist in diesem Build nicht verfügbar (Blockchain-Konfiguration fehlt). Nutze einen Build mit Nachweis-Konfiguration oder wende dich an den Support.</translation>
    </message>
    <message>
        <source>This proof action is currently unavailable.</source>
        <translation>Diese Nachweis-Aktion ist derzeit nicht verfügbar.</translation>
    </message>
    <message>
        <source>Proof is not available in this build.</source>
        <translation>Nachweis ist in diesem Build nicht verfügbar.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Proof submitted — confirmation in progress.</source>
        <translation>Nachweis übermittelt — Bestätigung läuft.</translation>
    </message>
    <message>
        <source>Proof created successfully.</source>
        <translation>Nachweis erfolgreich erstellt.</translation>
    </message>
    <message>
        <source>Prepare identity</source>
        <translation>Identität vorbereiten</translation>
    </message>
    <message>
        <source>Load your local signing key</source>
        <translation>Lokalen Signierschlüssel laden</translation>
    </message>
    <message>
        <source>Secure content</source>
        <translation>Inhalt sichern</translation>
    </message>
    <message>
        <source>Compute the entry's fingerprint</source>
        <translation>Fingerabdruck des Eintrags berechnen</translation>
    </message>
    <message>
        <source>Prepare transaction</source>
        <translation>Transaktion vorbereiten</translation>
    </message>
    <message>
        <source>Build and estimate the on-chain request</source>
        <translation>On-Chain-Anfrage erstellen und schätzen</translation>
    </message>
    <message>
        <source>Send to blockchain</source>
        <translation>An Blockchain senden</translation>
    </message>
    <message>
        <source>Submit the signed transaction</source>
        <translation>Signierte Transaktion übermitteln</translation>
    </message>
    <message>
        <source>Await confirmation</source>
        <translation>Bestätigung abwarten</translation>
    </message>
    <message>
        <source>Wait for network confirmation and verify with Lumivex</source>
        <translation>Auf Netzwerk-Bestätigung warten und mit Lumivex verifizieren</translation>
    </message>
    <message>
        <source>Save proof</source>
        <translation>Nachweis speichern</translation>
    </message>
    <message>
        <source>Store the confirmed proof locally</source>
        <translation>Bestätigten Nachweis lokal speichern</translation>
    </message>
</context>
<context>
    <name>velkaris::EntryProofPanel</name>
    <message>
        <source>Registered: </source>
        <translation>Registriert: </translation>
    </message>
    <message>
        <source>Create proof</source>
        <translation>Nachweis erstellen</translation>
    </message>
    <message>
        <source>Update proof</source>
        <translation>Nachweis aktualisieren</translation>
    </message>
    <message>
        <source>Copy proof (hashes)</source>
        <translation>Nachweis kopieren (Hashes)</translation>
    </message>
    <message>
        <source>Copy proof (with text)</source>
        <translation>Nachweis kopieren (mit Text)</translation>
    </message>
    <message>
        <source>Create certificate (PDF)</source>
        <translation>Zertifikat erstellen (PDF)</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>On-chain proof #</source>
        <translation>On-Chain-Nachweis #</translation>
    </message>
    <message>
        <source>Proof JSON copied to clipboard.</source>
        <translation>Nachweis-JSON in Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Proof certificate PDF saved.</source>
        <translation>PDF-Zertifikat gespeichert.</translation>
    </message>
    <message>
        <source>Proof created successfully.</source>
        <translation>Nachweis erfolgreich erstellt.</translation>
    </message>
    <message>
        <source>Proof network: </source>
        <translation>Nachweis-Netzwerk: </translation>
    </message>
    <message>
        <source>Proof submitted — confirmation in progress.</source>
        <translation>Nachweis übermittelt — Bestätigung läuft.</translation>
    </message>
    <message>
        <source>Sepolia (testnet)</source>
        <translation>Sepolia (Testnet)</translation>
    </message>
</context>
<context>
    <name>velkaris::ProvableProofBadge</name>
    <message>
        <source>Can be proven</source>
        <translation>Beweisbar</translation>
    </message>
    <message>
        <source>Tap to see what a blockchain proof provides</source>
        <translation>Tippen für Details zu Blockchain-Nachweisen</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>Proof submitted — awaiting confirmation</source>
        <translation>Nachweis übermittelt — Bestätigung ausstehend</translation>
    </message>
    <message>
        <source>Proven</source>
        <translation>Bewiesen</translation>
    </message>
    <message>
        <source>Blockchain proof is active for this entry</source>
        <translation>Blockchain-Nachweis ist für diesen Eintrag aktiv</translation>
    </message>
    <message>
        <source>Outdated</source>
        <translation>Veraltet</translation>
    </message>
    <message>
        <source>Content changed since the last proof</source>
        <translation>Inhalt wurde seit dem letzten Nachweis geändert</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Last proof attempt did not complete</source>
        <translation>Letzter Nachweis-Versuch nicht abgeschlossen</translation>
    </message>
    <message>
        <source>What a proof provides</source>
        <translation>Was ein Nachweis belegt</translation>
    </message>
    <message>
        <source>Proof that this entry existed at a specific point in time</source>
        <translation>Beleg, dass dieser Eintrag zu einem bestimmten Zeitpunkt existierte</translation>
    </message>
    <message>
        <source>Proof that the content has not been altered since registration</source>
        <translation>Beleg, dass der Inhalt seit der Registrierung unverändert ist</translation>
    </message>
    <message>
        <source>No confidential data leaves your device — only a digital fingerprint is stored</source>
        <translation>Keine vertraulichen Daten verlassen Ihr Gerät — nur ein digitaler Fingerabdruck wird gespeichert</translation>
    </message>
    <message>
        <source>Proof is not available in this build.</source>
        <translation>Nachweis ist in diesem Build nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>velkaris::ProofChainPicker</name>
    <message>
        <source>Mainnet on Gnosis Chain — durable public record, intended for serious proofs.</source>
        <translation>Mainnet auf Gnosis Chain — dauerhafter öffentlicher Nachweis.</translation>
    </message>
    <message>
        <source>Sepolia (testnet)</source>
        <translation>Sepolia (Testnet)</translation>
    </message>
    <message>
        <source>Ethereum testnet — for trials only; not a secure long-term proof.</source>
        <translation>Ethereum-Testnet — nur zum Ausprobieren; kein sicherer Langzeitnachweis.</translation>
    </message>
</context>
<context>
    <name>velkaris::ProofTestnetInfoBanner</name>
    <message>
        <source>Testnet proofs are not permanently secure. The chain can be reset and entries have no production value. Use Gnosis Chain for a durable on-chain proof.</source>
        <translation>Testnet-Nachweise sind nicht dauerhaft sicher. Die Chain kann zurückgesetzt werden. Nutze Gnosis Chain für einen dauerhaften On-Chain-Nachweis.</translation>
    </message>
</context>
<context>
    <name>velkaris::ProveConfirmDialog</name>
    <message>
        <source>Create a proof?</source>
        <translation>Nachweis erstellen?</translation>
    </message>
    <message>
        <source>A fingerprint (hash) of this entry will be stored on the blockchain. This proves the entry existed with this exact content at a specific time. Your text, title, and tags stay on this device and are never published.</source>
        <translation>Ein Fingerabdruck (Hash) dieses Eintrags wird auf der Blockchain gespeichert. Damit lässt sich belegen, dass der Eintrag zu einem bestimmten Zeitpunkt genau mit diesem Inhalt existiert hat. Text, Titel und Tags bleiben auf diesem Gerät und werden nicht veröffentlicht.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Create proof</source>
        <translation>Nachweis erstellen</translation>
    </message>
</context>
<context>
    <name>velkaris::ProofProgressDialog</name>
    <message>
        <source>Creating proof</source>
        <translation>Nachweis wird erstellt</translation>
    </message>
    <message>
        <source>Proof created. You can close this now.</source>
        <translation>Nachweis erstellt. Du kannst jetzt schließen.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>velkaris::VerifyProofScreen</name>
    <message>
        <source>Verify proof</source>
        <translation>Nachweis prüfen</translation>
    </message>
    <message>
        <source>Paste an exported proof JSON, or enter entry fields below.</source>
        <translation>Exportiertes Nachweis-JSON einfügen oder Felder unten ausfüllen.</translation>
    </message>
    <message>
        <source>Proof JSON</source>
        <translation>Nachweis-JSON</translation>
    </message>
    <message>
        <source>Verify from JSON</source>
        <translation>Aus JSON prüfen</translation>
    </message>
    <message>
        <source>Or enter the entry content to recompute hashes:</source>
        <translation>Oder Eintragsinhalt eingeben, um Hashes neu zu berechnen:</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Title (optional)</source>
        <translation>Titel (optional)</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Verify on-chain</source>
        <translation>On-chain prüfen</translation>
    </message>
    <message>
        <source>Invalid proof JSON.</source>
        <translation>Ungültiges Nachweis-JSON.</translation>
    </message>
    <message>
        <source>No matching proof found on-chain.</source>
        <translation>Kein passender Nachweis on-chain gefunden.</translation>
    </message>
    <message>
        <source>Proof verified. Registered %1 (proof #%2).</source>
        <translation>Nachweis verifiziert. Registriert %1 (Nachweis #%2).</translation>
    </message>
    <message>
        <source>The content does not match its hashes.</source>
        <translation>Der Inhalt passt nicht zu seinen Hashes.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
</context>
</TS>
