// Benchmark main: a Qt application object exists for code that needs one.
// Started through a link named after one benchmark file, it runs only that
// file's benchmarks unless a filter is given.

#include "bench_index.h"

#include "core/security/crypto_library.h"
#include "shared/utils/heap_tuning.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* ownFilter(const char* program) {
    const char* slash = std::strrchr(program, '/');
    const char* name = slash ? slash + 1 : program;
    for (const BenchFile* f = kBenchFiles; f->name; ++f)
        if (std::strcmp(f->name, name) == 0) return f->filter;
    return nullptr;
}

bool hasFilter(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As the application does at start.
    velkaris::CryptoLibrary::initialize();
    velkaris::HeapTuning::keepLargeBlocks();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);

    std::vector<char*> args(argv, argv + argc);
    std::string filter;
    if (const char* own = ownFilter(argv[0]); own && !hasFilter(argc, argv)) {
        filter = std::string("--benchmark_filter=") + own;
        args.insert(args.begin() + 1, filter.data());
    }
    int count = int(args.size());
    args.push_back(nullptr);
    ::benchmark::Initialize(&count, args.data());
    if (::benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
