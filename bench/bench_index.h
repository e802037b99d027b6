// Which benchmarks belong to which benchmark file: all files are built into
// one executable, and a link named after a file runs only that file's share.
#pragma once

struct BenchFile {
    const char* name;    // the file's name without extension, e.g. "tag_map_bench"
    const char* filter;  // a --benchmark_filter pattern that matches its benchmarks
};

// Ends with an entry whose name is null.
extern const BenchFile kBenchFiles[];
