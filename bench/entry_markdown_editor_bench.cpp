// The rich editor over a 50 KB entry body (headings, lists, task blocks,
// links). Targets, each printed as a counter "limit_ratio" (limit divided by
// the measured time; at least 1 meets it):
// - reading `text` (the whole document to markdown) under 5 ms;
// - loading the body into the editor (document built and laid out) under 50 ms;
// - one keystroke with a listener that reads `text` under 16 ms.

#include "shared/widgets/entry_markdown_converter.h"
#include "shared/widgets/entry_markdown_editor.h"
#include "shared/widgets/entry_markdown_editor_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <chrono>

namespace velkaris {
namespace {

QString fiftyKilobyteBody() {
    QString body;
    int section = 0;
    while (body.toUtf8().size() < 50 * 1024) {
        ++section;
        body += QStringLiteral("# Section %1\n").arg(section);
        body += QStringLiteral(
                    "Notes with **bold** words, _italic_ ones and a [link](https://example.org/page/%1) "
                    "to read later. Prices went up by 5.5 percent (again)!\n\n")
                    .arg(section);
        body +=
            QStringLiteral("- [ ] # Errands %1\n- [ ] Buy milk\n- [x] ! Pay the rent\n- [ ] Call back\n\n")
                .arg(section);
        body += QStringLiteral(
            "1. First step\n2. Second step\n    - a detail\n    - another detail\n3. Third step\n\n");
        body += QStringLiteral("- bullet one\n- bullet two with `code`\n\n> A quote worth keeping.\n\n");
        body += QStringLiteral("Closing paragraph of section %1 with more words to fill the line.\n\n")
                    .arg(section);
    }
    return body;
}

void reportRatio(benchmark::State& state, double limitMs, double measuredMs) {
    state.counters["limit_ms"] = limitMs;
    state.counters["limit_ratio"] = limitMs / measuredMs;
}

double elapsedMs(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void BM_ReadText50KB(benchmark::State& state) {
    const QString body = fiftyKilobyteBody();
    EntryMarkdownEditorController controller(body);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QString text = controller.text();
        total += elapsedMs(start);
        benchmark::DoNotOptimize(text);
    }
    state.counters["body_bytes"] = double(body.toUtf8().size());
    reportRatio(state, 5.0, total / double(state.iterations()));
}
BENCHMARK(BM_ReadText50KB)->Unit(benchmark::kMillisecond);

void BM_LoadIntoEditor50KB(benchmark::State& state) {
    const QString body = fiftyKilobyteBody();
    EntryMarkdownEditorController controller{QString()};
    EntryMarkdownEditor editor(&controller, QStringLiteral("Body"), QString(), true);
    editor.resize(900, 400);
    editor.show();
    QApplication::processEvents();
    double total = 0;
    bool flip = false;
    for (auto _ : state) {
        // Alternate between two bodies so every load replaces the document.
        const QString next = flip ? body : body + QStringLiteral("x");
        flip = !flip;
        const auto start = std::chrono::steady_clock::now();
        controller.setText(next);
        // Lay the whole document out, as showing and scrolling it needs.
        benchmark::DoNotOptimize(editor.writingArea()->document()->documentLayout()->documentSize());
        total += elapsedMs(start);
    }
    reportRatio(state, 50.0, total / double(state.iterations()));
}
BENCHMARK(BM_LoadIntoEditor50KB)->Unit(benchmark::kMillisecond);

void BM_KeystrokeWithTextListener50KB(benchmark::State& state) {
    EntryMarkdownEditorController controller(fiftyKilobyteBody());
    EntryMarkdownEditor editor(&controller, QStringLiteral("Body"), QString(), true);
    editor.resize(900, 400);
    editor.show();
    QApplication::processEvents();
    qsizetype lastLength = 0;
    controller.addListener([&] { lastLength = controller.text().size(); });
    QTextEdit* area = editor.writingArea();
    area->setFocus();
    QTextCursor c = area->textCursor();
    c.setPosition(area->document()->characterCount() / 2);
    area->setTextCursor(c);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A key as the window system delivers it: press and release.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(area, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(area, &release);
        total += elapsedMs(start);
    }
    benchmark::DoNotOptimize(lastLength);
    reportRatio(state, 16.0, total / double(state.iterations()));
}
BENCHMARK(BM_KeystrokeWithTextListener50KB)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velkaris
