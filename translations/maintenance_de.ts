<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>velkaris::MaintenanceResultLines</name>
    <message>
        <source>Entries scanned: %1</source>
        <translation>Einträge geprüft: %1</translation>
    </message>
    <message>
        <source>Entries updated: %1</source>
        <translation>Einträge geändert: %1</translation>
    </message>
    <message>
        <source>Attachment rows scanned: %1</source>
        <translation>Anhangszeilen geprüft: %1</translation>
    </message>
    <message>
        <source>Duplicate rows removed: %1</source>
        <translation>Doppelte Zeilen entfernt: %1</translation>
    </message>
    <message>
        <source>Orphan files deleted: %1</source>
        <translation>Dateileichen gelöscht: %1</translation>
    </message>
    <message>
        <source>Unreferenced files deleted: %1</source>
        <translation>Dateien ohne Datenbankzeile gelöscht: %1</translation>
    </message>
    <message>
        <source>Disk space reclaimed: %1</source>
        <translation>Speicherplatz freigegeben: %1</translation>
    </message>
    <message>
        <source>Image files scanned: %1</source>
        <translation>Bilddateien geprüft: %1</translation>
    </message>
    <message>
        <source>Attachment rows in database: %1</source>
        <translation>Anhang-Zeilen in der DB: %1</translation>
    </message>
    <message>
        <source>Image files updated: %1</source>
        <translation>Bilddateien geändert: %1</translation>
    </message>
    <message>
        <source>Size of updated images: %1 → %2 (%3 saved)</source>
        <translation>Größe der geänderten Bilder: %1 → %2 (%3 gespart)</translation>
    </message>
    <message>
        <source>Already optimal: %1</source>
        <translation>Bereits optimal: %1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Revision rows scanned: %1</source>
        <translation>Revisionszeilen geprüft: %1</translation>
    </message>
    <message>
        <source>Stale revision copies removed: %1</source>
        <translation>Veraltete Revisionskopien entfernt: %1</translation>
    </message>
    <message>
        <source>Orphan revision rows removed: %1</source>
        <translation>Verwaiste Revisionszeilen entfernt: %1</translation>
    </message>
    <message>
        <source>Latest revision copies kept: %1</source>
        <translation>Neueste Revisionskopien behalten: %1</translation>
    </message>
</context>
<context>
    <name>velkaris::MaintenanceRunScreen</name>
    <message>
        <source>This may take a moment. Please keep the app open.</source>
        <translation>Das kann einen Moment dauern. Bitte die App geöffnet lassen.</translation>
    </message>
    <message>
        <source>Maintenance failed</source>
        <translation>Wartung fehlgeschlagen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
    <message>
        <source>Clean up entries</source>
        <translation>Einträge aufräumen</translation>
    </message>
    <message>
        <source>Clean duplicate attachments</source>
        <translation>Doppelte Anhänge bereinigen</translation>
    </message>
    <message>
        <source>Optimize image attachments</source>
        <translation>Bildanhänge optimieren</translation>
    </message>
    <message>
        <source>Compact revision copies</source>
        <translation>Revisionskopien bereinigen</translation>
    </message>
    <message>
        <source>Entry cleanup complete</source>
        <translation>Eintrags-Wartung abgeschlossen</translation>
    </message>
    <message>
        <source>Attachment cleanup complete</source>
        <translation>Anhangs-Bereinigung abgeschlossen</translation>
    </message>
    <message>
        <source>Image optimization complete</source>
        <translation>Bild-Optimierung abgeschlossen</translation>
    </message>
    <message>
        <source>Revision compaction complete</source>
        <translation>Revisionsbereinigung abgeschlossen</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Wird vorbereitet…</translation>
    </message>
    <message>
        <source>Checking entry %1 of %2…</source>
        <translation>Eintrag %1 von %2 wird geprüft…</translation>
    </message>
    <message>
        <source>Checking attachment %1 of %2…</source>
        <translation>Anhang %1 von %2 wird geprüft…</translation>
    </message>
    <message>
        <source>Processing image %1 of %2…</source>
        <translation>Bild %1 von %2 wird verarbeitet…</translation>
    </message>
    <message>
        <source>Removing revision %1 of %2…</source>
        <translation>Revisionszeile %1 von %2 wird entfernt…</translation>
    </message>
</context>
<context>
    <name>velkaris::MaintenanceActions</name>
    <message>
        <source>This will delete %1 stale revision rows from %2 entries (up to %3 copies on one entry). Orphan revisions without a parent: %4. Proven root entries and the latest revision copy are kept.</source>
        <translation>Es werden %1 veraltete Revisionszeilen bei %2 Einträgen gelöscht (max. %3 Kopien bei einem Eintrag). Verwaiste Revisionen ohne Stamm-Eintrag: %4. Nachgewiesene Stamm-Einträge und die jeweils neueste Revisionskopie bleiben erhalten.</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
    <message>
        <source>No redundant revision copies found.</source>
        <translation>Keine überflüssigen Revisionskopien gefunden.</translation>
    </message>
    <message>
        <source>Compact revision copies?</source>
        <translation>Revisionskopien bereinigen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Compact now</source>
        <translation>Jetzt bereinigen</translation>
    </message>
    <message>
        <source>No image attachments found.</source>
        <translation>Keine Bildanhänge gefunden.</translation>
    </message>
    <message>
        <source>Demo import: %1 created, %2 skipped.</source>
        <translation>Demo-Import: %1 angelegt, %2 übersprungen.</translation>
    </message>
    <message>
        <source>Auto-sync was turned off.</source>
        <translation>Auto-Sync wurde ausgeschaltet.</translation>
    </message>
    <message>
        <source>Import demo CSV…</source>
        <translation>Demo-CSV importieren…</translation>
    </message>
    <message>
        <source>Could not read the selected file path.</source>
        <translation>Dateipfad konnte nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>velkaris::EntriesCleanupFlow</name>
    <message>
        <source>All entries will be checked. Metadata blocks embedded in the content are moved into the separate metadata field, and tags are normalized to uppercase with duplicates removed.</source>
        <translation>Alle Einträge werden geprüft. Metadaten-Blöcke im Inhalt werden in das separate Metadaten-Feld verschoben, und Tags werden in Großbuchstaben normalisiert sowie Duplikate entfernt.</translation>
    </message>
</context>
<context>
    <name>velkaris::MaintenanceScreen</name>
    <message>
        <source>Maintenance</source>
        <translation>Wartung</translation>
    </message>
    <message>
        <source>Consolidated developer tools for entry normalization, duplicate review, and attachment cleanup. The same actions remain available in Search and Sync where convenient.</source>
        <translation>Zentrale Entwickler-Werkzeuge für Eintrags-Normalisierung, Duplikat-Prüfung und Anhang-Bereinigung. Dieselben Aktionen bleiben in Suche und Sync verfügbar.</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Clean up entries</source>
        <translation>Einträge aufräumen</translation>
    </message>
    <message>
        <source>Normalize tags and move embedded metadata into the metadata field.</source>
        <translation>Tags normalisieren und eingebettete Metadaten ins Metadaten-Feld verschieben.</translation>
    </message>
    <message>
        <source>Review duplicate entries</source>
        <translation>Duplikate prüfen</translation>
    </message>
    <message>
        <source>Find and merge entries with the same UUID or fingerprint.</source>
        <translation>Einträge mit gleicher UUID oder gleichem Fingerabdruck finden und zusammenführen.</translation>
    </message>
    <message>
        <source>Compact revision copies</source>
        <translation>Revisionskopien bereinigen</translation>
    </message>
    <message>
        <source>Keep only the latest editable copy per proven entry and delete stale revision rows.</source>
        <translation>Pro nachgewiesenem Eintrag nur die neueste bearbeitbare Kopie behalten und veraltete Revisionszeilen löschen.</translation>
    </message>
    <message>
        <source>Demo data</source>
        <translation>Demo-Daten</translation>
    </message>
    <message>
        <source>Load sample demo entries</source>
        <translation>Beispiel-Demo-Einträge laden</translation>
    </message>
    <message>
        <source>Choose a packaged sample (10, 25, or 50 entries) for store snapshots.</source>
        <translation>Mitgeliefertes Sample wählen (10, 25 oder 50 Einträge) für Store-Snapshots.</translation>
    </message>
    <message>
        <source>Import demo CSV…</source>
        <translation>Demo-CSV importieren…</translation>
    </message>
    <message>
        <source>Pick a CSV generated for screenshots or QA.</source>
        <translation>CSV für Screenshots oder QA auswählen.</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Clean duplicate attachments</source>
        <translation>Doppelte Anhänge bereinigen</translation>
    </message>
    <message>
        <source>Developer tool: removes duplicate attachment rows per entry.</source>
        <translation>Entwickler-Tool: Entfernt doppelte Anhangszeilen pro Eintrag.</translation>
    </message>
    <message>
        <source>Optimize image attachments</source>
        <translation>Bildanhänge optimieren</translation>
    </message>
    <message>
        <source>Scale images to max. 1200 px and store as compressed WebP.</source>
        <translation>Bilder auf max. 1200 px skalieren und als komprimiertes WebP speichern.</translation>
    </message>
    <message>
        <source>Proof</source>
        <translation>Nachweise</translation>
    </message>
    <message>
        <source>Verify proof</source>
        <translation>Nachweis prüfen</translation>
    </message>
    <message>
        <source>Check a proof against the blockchain</source>
        <translation>Nachweis gegen die Blockchain prüfen</translation>
    </message>
</context>
<context>
    <name>velkaris::DemoImportDialog</name>
    <message>
        <source>Import demo entries?</source>
        <translation>Demo-Einträge importieren?</translation>
    </message>
    <message>
        <source>Load sample demo entries</source>
        <translation>Beispiel-Demo-Einträge laden</translation>
    </message>
    <message>
        <source>Pick a CSV to import. Set themes below and copy the AI prompt if you still need to generate one.</source>
        <translation>CSV zum Import wählen. Unten Themen setzen und den KI-Prompt kopieren, falls du noch eine CSV erzeugen willst.</translation>
    </message>
    <message>
        <source>Choose a packaged sample. Entries are added to this device database; existing notes are kept.</source>
        <translation>Mitgeliefertes Sample wählen. Einträge werden lokal angelegt; bestehende Notizen bleiben erhalten.</translation>
    </message>
    <message>
        <source>Automatic Google Drive and iCloud sync will be turned off so demo data cannot push into a real sync database.</source>
        <translation>Automatischer Google-Drive- und iCloud-Sync wird ausgeschaltet, damit Demo-Daten nicht in eine echte Sync-Datenbank gelangen.</translation>
    </message>
    <message>
        <source>Packaged sample</source>
        <translation>Mitgeliefertes Sample</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>e.g. Android release, hiking, Lumivex research, birthdays</source>
        <translation>z. B. Android-Release, Wandern, Lumivex-Recherche, Geburtstage</translation>
    </message>
    <message>
        <source>Themes / topics</source>
        <translation>Themen / Topics</translation>
    </message>
    <message>
        <source>Entry count</source>
        <translation>Anzahl Einträge</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Focus tags</source>
        <translation>Schwerpunkt-Tags</translation>
    </message>
    <message>
        <source>Audience</source>
        <translation>Zielgruppe</translation>
    </message>
    <message>
        <source>Tone</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>AI prompt</source>
        <translation>KI-Prompt</translation>
    </message>
    <message>
        <source>Copy prompt</source>
        <translation>Prompt kopieren</translation>
    </message>
    <message>
        <source>Add DEMO tag</source>
        <translation>DEMO-Tag setzen</translation>
    </message>
    <message>
        <source>Makes seeded notes easy to filter or delete later.</source>
        <translation>Erleichtert späteres Filtern oder Löschen der Demo-Einträge.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Prompt copied to clipboard.</source>
        <translation>Prompt in die Zwischenablage kopiert.</translation>
    </message>
</context>
<context>
    <name>velkaris::DuplicateReviewDialog</name>
    <message>
        <source>(No title)</source>
        <translation>(Ohne Titel)</translation>
    </message>
    <message>
        <source>Possible duplicates</source>
        <translation>Mögliche Duplikate</translation>
    </message>
    <message>
        <source>Review each group before merging. Choose which entry to keep (newest is pre-selected). Groups with the same UUID or fingerprint are pre-selected; same creation time may be unrelated notes.</source>
        <translation>Prüfen Sie jede Gruppe vor dem Zusammenführen. Wählen Sie den Eintrag, der erhalten bleiben soll (neuester ist vorausgewählt). Gruppen mit gleicher UUID oder gleichem Fingerabdruck sind vorausgewählt; gleiche Erstellungszeit kann verschiedene Notizen sein.</translation>
    </message>
    <message>
        <source>Same UUID</source>
        <translation>Gleiche UUID</translation>
    </message>
    <message>
        <source>Same content fingerprint</source>
        <translation>Gleicher Inhalts-Fingerabdruck</translation>
    </message>
    <message>
        <source>Same creation time (check carefully)</source>
        <translation>Gleiche Erstellungszeit (sorgfältig prüfen)</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>These entries were created in the same second but may be different notes. Only merge if they are truly duplicates.</source>
        <translation>Diese Einträge wurden in derselben Sekunde erstellt, können aber verschiedene Notizen sein. Nur zusammenführen, wenn es wirklich Duplikate sind.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Merge selected</source>
        <translation>Ausgewählte zusammenführen</translation>
    </message>
    <message>
        <source>Merge duplicates?</source>
        <translation>Duplikate zusammenführen?</translation>
    </message>
    <message>
        <source>Merge %1 selected group(s)? Entries not kept will be deleted. Attachments and proofs move to the kept entry.</source>
        <translation>%1 ausgewählte Gruppe(n) zusammenführen? Nicht behaltene Einträge werden gelöscht. Anhänge und Proofs werden auf den behaltenen Eintrag übertragen.</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
</context>
<context>
    <name>velkaris::ImageMaintenancePreviewScreen</name>
    <message>
        <source>Entry #%1</source>
        <translation>Eintrag #%1</translation>
    </message>
    <message>
        <source>%1 · %2 files · %3 DB rows</source>
        <translation>%1 · %2 Dateien · %3 DB-Zeilen</translation>
    </message>
    <message>
        <source>%1 entries · %2 images · %3 attachment rows</source>
        <translation>%1 Einträge · %2 Bilder · %3 Anhang-Zeilen</translation>
    </message>
    <message>
        <source>Image optimization preview</source>
        <translation>Vorschau Bild-Optimierung</translation>
    </message>
    <message>
        <source>Scans all image attachments, scales them down when needed, and rewrites them as WebP. Original photos and PNGs are replaced on disk; non-image files are untouched.</source>
        <translation>Prüft alle Bildanhänge, verkleinert sie bei Bedarf und speichert sie als WebP. Originalfotos und PNGs werden auf der Platte ersetzt; andere Dateitypen bleiben unverändert.</translation>
    </message>
    <message>
        <source>Duplicate attachment rows detected. Run “Clean duplicate attachments” in Maintenance first to remove re-sync copies and free disk space.</source>
        <translation>Doppelte Anhang-Zeilen erkannt. Zuerst unter Wartung „Anhänge bereinigen“ ausführen, um Sync-Duplikate und Dateileichen zu entfernen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Optimize images</source>
        <translation>Bilder optimieren</translation>
    </message>
    <message numerus="yes">
        <source>%n images</source>
        <translation>
            <numerusform>%n Bild</numerusform>
            <numerusform>%n Bilder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n image files</source>
        <translation>
            <numerusform>%n Bilddatei</numerusform>
            <numerusform>%n Bilddateien</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ImageAttachmentMaintenanceService</name>
    <message>
        <source>Could not read %1 (%2): %3</source>
        <translation>%1 (%2) konnte nicht gelesen werden: %3</translation>
    </message>
</context>
</TS>
