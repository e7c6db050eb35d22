// Files and buffers: 10,000 small files written through the save area and read back (against
// plain stdio without flushing to the disk), a 100 MB buffer written and read by every data type
// (against a plain byte loop), and an archive of 1,000 files (against the zip command).
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/Zip_Archive.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
// One temporary tree for the whole process, with the save and bundle folders that LoadSave is
// pointed at. The rows that go through LoadSave must construct it first, which is why they open
// with Folder().
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qf_bench_XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so the pattern has to be a
        // writable string and is read as the path only after the call.
        path = ::mkdtemp(pattern.data()) ? pattern : "/tmp";
        std::filesystem::create_directories(path + "/save");
        std::filesystem::create_directories(path + "/bundle");
        MemoryManager_Init();
        LoadSave_SetFolders((path + "/save").c_str(), (path + "/bundle").c_str());
        LoadSave_SetSandbox(1);
    }
    ~BenchFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(path, ec);
    }
};
BenchFolder& Folder() {
    // Built on the first call and destroyed at exit, so the rows share one tree and its removal
    // falls outside the timed loops.
    static BenchFolder f;
    return f;
}

constexpr int kSmallFiles = 10000;
const std::string kSmallText(200, 's');

// The save area's write: a temporary file, flushed to the disk, renamed over the target.
void BM_SmallFiles_SaveArea(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        for (int i = 0; i < kSmallFiles; ++i) {
            const std::string name = "small/f" + std::to_string(i) + ".txt";
            LoadSave_WriteSaveFile(name.c_str(), kSmallText.data(), kSmallText.size());
        }
        std::size_t total = 0;
        for (int i = 0; i < kSmallFiles; ++i) {
            const std::string name = "small/f" + std::to_string(i) + ".txt";
            std::size_t n = 0;
            // The block belongs to the caller and goes back through QF_FREE, inside the timed
            // pass.
            void* bytes = LoadSave_ReadSaveFile(name.c_str(), &n);
            total += n;
            QF_FREE(bytes);
        }
        benchmark::DoNotOptimize(total);
    }
}
// One pass already covers 10,000 files. A second would write over existing names instead of
// creating them.
BENCHMARK(BM_SmallFiles_SaveArea)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: fopen/fwrite/fclose in place, no flush to the disk (what a lost write risks).
void BM_SmallFiles_PlainStdio(benchmark::State& state) {
    const std::string folder = Folder().path + "/plain";
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        for (int i = 0; i < kSmallFiles; ++i) {
            std::FILE* f = std::fopen((folder + "/f" + std::to_string(i) + ".txt").c_str(), "wb");
            std::fwrite(kSmallText.data(), 1, kSmallText.size(), f);
            std::fclose(f);
        }
        std::size_t total = 0;
        // Larger than the 200 bytes of a file, so a single fread takes each file whole; total
        // comes to 2,000,000.
        char chunk[4096];
        for (int i = 0; i < kSmallFiles; ++i) {
            std::FILE* f = std::fopen((folder + "/f" + std::to_string(i) + ".txt").c_str(), "rb");
            total += std::fread(chunk, 1, sizeof chunk, f);
            std::fclose(f);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SmallFiles_PlainStdio)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kBufferBytes = 100 * 1024 * 1024;

// One data type: the 100 MB buffer filled with typed writes, then read back with typed reads.
void BM_Buffer100MB(benchmark::State& state) {
    Folder();
    const int type = static_cast<int>(state.range(0));
    // The text types are counted as eight bytes a value: seven letters and the closing zero for
    // buffer_string, eight letters for buffer_text.
    const int size = type == buffer_string || type == buffer_text ? 8 : Buffer_TypeSize(type);
    IBuffer b(kBufferBytes, buffer_fixed, 1);
    RValue value;
    value.InitUndefined();
    if (type == buffer_string)
        value.SetString("abcdefg");
    else if (type == buffer_text)
        value.SetString("abcdefgh");
    else
        value.InitNumber(1);
    // Division rounds down, so the writes stay within the fixed size: eight-byte values give
    // 13,107,200 writes, one-byte values 104,857,600, which still fits an int.
    const int count = kBufferBytes / size;
    for (auto _ : state) {
        b.Seek(0, 0);
        for (int i = 0; i < count; ++i) b.Write(type, value);
        // Writes and reads share one position, so it must return to the start before reading.
        b.Seek(0, 0);
        RValue out;
        out.InitUndefined();
        double sum = 0;
        // For buffer_text the condition is false at once, so that row times the writes alone.
        for (int i = 0; i < count && type != buffer_text; ++i) {
            b.Read(type, &out);
            sum += out.Kind() == VALUE_STRING ? 1 : out.AsReal();
        }
        out.Release();
        benchmark::DoNotOptimize(sum);
    }
    value.Release();
    state.SetBytesProcessed(state.iterations() * std::int64_t(count) * size * 2);
}
// Each number from 1 to 13 becomes a row of its own and reaches the function as state.range(0),
// the data type.
BENCHMARK(BM_Buffer100MB)->DenseRange(1, 13)->Unit(benchmark::kMillisecond)->Iterations(1);

// buffer_decompress of a 64 MiB text (0.4% of it compressed), whose output doubles as it fills.
void BM_Decompress64MiB(benchmark::State& state) {
    Folder();
    // Only the variable's presence counts, not its value: set, the text shrinks to 1 MiB.
    const int bytes = std::getenv("QF_BENCH_SMOKE") ? 1 << 20 : 64 << 20;
    IBuffer plain(bytes, buffer_fixed, 1);
    // The literal has seven letters and a space, so i % 8 repeats it without reaching its
    // terminating zero: byte 8 is 'p' again.
    for (int i = 0; i < bytes; ++i) plain.Data()[i] = static_cast<std::uint8_t>("planner "[i % 8]);
    // Bytes stored through Data() bypass Write, so the used size is set by hand.
    plain.SetUsedSize(bytes);
    int packedSize = 0;
    void* packed = plain.Compress(0, bytes, &packedSize);
    IBuffer compressed(packedSize, buffer_fixed, 1);
    std::memcpy(compressed.Data(), packed, static_cast<std::size_t>(packedSize));
    compressed.SetUsedSize(packedSize);
    QF_FREE(packed);
    for (auto _ : state) {
        int size = 0;
        void* out = compressed.Decompress(&size);
        benchmark::DoNotOptimize(out);
        QF_FREE(out);
        if (size != bytes) state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_Decompress64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same bytes stored and loaded by a plain loop of fixed-size copies.
void BM_Buffer100MB_PlainLoop(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> bytes(kBufferBytes);
    const double one = 1;
    for (auto _ : state) {
        // Copies the first size bytes of the double. On a little-endian machine those of 1.0 are
        // zero for sizes 1, 2 and 4, so only size 8 yields a nonzero sum; the number of copies is
        // what matters.
        for (int at = 0; at + size <= kBufferBytes; at += size) std::memcpy(bytes.data() + at, &one, size);
        double sum = 0;
        for (int at = 0; at + size <= kBufferBytes; at += size) {
            // Cleared on each turn because a copy shorter than eight bytes leaves the rest of v
            // untouched.
            double v = 0;
            std::memcpy(&v, bytes.data() + at, size);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kBufferBytes) * 2);
}
BENCHMARK(BM_Buffer100MB_PlainLoop)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kZipFiles = 1000;

void Zip_MakeSources() {
    // Both zip rows call this; whichever runs first writes the sources, before its timed loop.
    static bool made = false;
    if (made) return;
    made = true;
    for (int i = 0; i < kZipFiles; ++i) {
        std::string text;
        for (int k = 0; k < 100; ++k) text += "line " + std::to_string(i * 100 + k) + " of the planner's notes\n";
        const std::string name = "zipsrc/f" + std::to_string(i) + ".txt";
        LoadSave_WriteSaveFile(name.c_str(), text.data(), text.size());
    }
}

// The runner's archive: the 1,000 files read from the save area, deflated at level 9 and written.
void BM_Zip1000_Runner(benchmark::State& state) {
    Folder();
    Zip_MakeSources();
    for (auto _ : state) {
        // Rebuilt on every pass so that reading the sources is timed, as the zip command also
        // reads them itself.
        std::vector<ZipEntryData> entries;
        for (int i = 0; i < kZipFiles; ++i) {
            const std::string name = "zipsrc/f" + std::to_string(i) + ".txt";
            std::size_t n = 0;
            void* bytes = LoadSave_ReadSaveFile(name.c_str(), &n);
            entries.push_back({name, std::vector<std::uint8_t>(static_cast<std::uint8_t*>(bytes),
                                                               static_cast<std::uint8_t*>(bytes) + n)});
            QF_FREE(bytes);
        }
        const std::vector<std::uint8_t> archive = Zip_BuildMemory(entries);
        LoadSave_WriteSaveFile("out/runner.zip", archive.data(), archive.size());
        state.counters["bytes"] = static_cast<double>(archive.size());
    }
}
BENCHMARK(BM_Zip1000_Runner)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the zip command over the same folder, at level 9.
void BM_Zip1000_ZipCommand(benchmark::State& state) {
    Folder();
    Zip_MakeSources();
    const std::string save = Folder().path + "/save";
    // zip updates an archive that already exists, so the old one is removed to make each pass
    // build from nothing. Changing folder first keeps the stored names relative, starting at
    // zipsrc.
    const std::string command = "cd '" + save + "' && rm -f out/command.zip && zip -q -9 -r out/command.zip zipsrc";
    for (auto _ : state) {
        // The time includes starting the shell and its commands.
        if (std::system(command.c_str()) != 0) state.SkipWithError("zip failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(save + "/out/command.zip"));
}
BENCHMARK(BM_Zip1000_ZipCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
