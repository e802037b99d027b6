<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::DevLogScreen</name>
    <message>
        <source>Copied to clipboard</source>
        <translation>In Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Logs &amp; Lumivex</source>
        <translation>Logs &amp; Lumivex</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Logs</translation>
    </message>
    <message>
        <source>Lumivex</source>
        <translation>Lumivex</translation>
    </message>
    <message>
        <source>Copy all</source>
        <translation>Alles kopieren</translation>
    </message>
    <message>
        <source>Clear logs</source>
        <translation>Logs löschen</translation>
    </message>
</context>
<context>
    <name>velkaris::DevLogsTab</name>
    <message>
        <source> lines (older lines dropped)</source>
        <translation> Zeilen (ältere Zeilen verworfen)</translation>
    </message>
    <message>
        <source> lines</source>
        <translation> Zeilen</translation>
    </message>
    <message>
        <source>No lines match this filter.</source>
        <translation>Keine Zeilen für diesen Filter.</translation>
    </message>
    <message>
        <source>No log lines yet.</source>
        <translation>Noch keine Log-Zeilen.</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>App</source>
        <translation>App</translation>
    </message>
    <message>
        <source>Lumivex</source>
        <translation>Lumivex</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Warnungen</translation>
    </message>
</context>
<context>
    <name>velkaris::LumivexDiagnosticsTab</name>
    <message>
        <source>Lumivex log</source>
        <translation>Lumivex-Log</translation>
    </message>
    <message>
        <source>No Lumivex traffic yet.</source>
        <translation>Noch kein Lumivex-Verkehr.</translation>
    </message>
</context>
<context>
    <name>velkaris::LumivexInfoReport</name>
    <message>
        <source>None configured</source>
        <translation>Keine konfiguriert</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Library file found</source>
        <translation>Bibliotheksdatei gefunden</translation>
    </message>
    <message>
        <source>Library file not found</source>
        <translation>Bibliotheksdatei nicht gefunden</translation>
    </message>
    <message>
        <source>Native library</source>
        <translation>Native Bibliothek</translation>
    </message>
    <message>
        <source>Not configured</source>
        <translation>Nicht konfiguriert</translation>
    </message>
    <message>
        <source>Session error</source>
        <translation>Sitzungsfehler</translation>
    </message>
    <message>
        <source>ZK proofs</source>
        <translation>ZK-Proofs</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Provers</source>
        <translation>Prover</translation>
    </message>
    <message>
        <source>RPC transport</source>
        <translation>RPC-Transport</translation>
    </message>
    <message>
        <source>Checkpoint witness keys</source>
        <translation>Checkpoint-Witness-Keys</translation>
    </message>
    <message>
        <source>Method support</source>
        <translation>Methoden-Unterstützung</translation>
    </message>
</context>
<context>
    <name>velkaris::ProofChainLabels</name>
    <message>
        <source>Sepolia (testnet)</source>
        <translation>Sepolia (Testnet)</translation>
    </message>
</context>
<context>
    <name>velkaris::ProofMonitoringScreen</name>
    <message>
        <source>Proof monitoring</source>
        <translation>Nachweis-Monitoring</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Enable developer mode to view this screen.</source>
        <translation>Entwicklermodus aktivieren, um diesen Bildschirm anzuzeigen.</translation>
    </message>
    <message>
        <source>Wallet: </source>
        <translation>Wallet: </translation>
    </message>
    <message>
        <source>Active chain: </source>
        <translation>Aktive Chain: </translation>
    </message>
    <message>
        <source>Paymaster</source>
        <translation>Paymaster</translation>
    </message>
    <message>
        <source>Paymaster balance unavailable (monitoring API not configured).</source>
        <translation>Paymaster-Guthaben nicht verfügbar (Monitoring-API nicht konfiguriert).</translation>
    </message>
    <message>
        <source>EntryPoint deposit</source>
        <translation>EntryPoint-Einzahlung</translation>
    </message>
    <message>
        <source>Gas cost samples</source>
        <translation>Gas-Kostenproben</translation>
    </message>
    <message>
        <source>No gas samples recorded yet. Complete a proof to log costs.</source>
        <translation>Noch keine Gas-Proben. Nachweis abschließen, um Kosten zu protokollieren.</translation>
    </message>
    <message>
        <source>Configured chains</source>
        <translation>Konfigurierte Chains</translation>
    </message>
</context>
</TS>
