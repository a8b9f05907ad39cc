// The generic collector's work on one large page without the network: the HTML parse, the
// resolver, the repeat test and the file names, beside the bare PCRE2 scan of the pattern
// the collector used before it parsed pages.

#include "ScanPage.h"
#include "engine/page/GenericReferences.h"
#include "engine/page/InertMarkup.h"
#include "engine/download/NameSet.h"
#include "engine/page/PagePictures.h"
#include "engine/page/PageReferences.h"
#include "engine/download/PictureFileName.h"
#include "engine/download/PictureList.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kReferences = 20000;
constexpr size_t kPageBytes = 5 * 1024 * 1024;
const std::string kPageUrl = "http://www.example.com/shop/gallery/index.html";
const std::string kSaveDir = "/home/user/pictures/";
constexpr size_t kMaxNameBytes = 255;

// No style sheet is linked from the page; the scan never waits for the network here.
TResult<TFetchedText> NoSheet(const std::string&)
{
    return Failed("no style sheets in this bench");
}

struct TFixture {
    std::string page = MakeScanPage(kReferences, kPageBytes);
    std::string lowered = LowerAscii(page);
    size_t references = 0;
    size_t parsedBytes = 0;
    bool sameAsWholeParse = false;
    std::vector<std::string> addresses;

    TFixture()
    {
        const std::vector<TPageReference> found = FindPageReferences(page).references;
        references = found.size();
        parsedBytes = WithoutInertMarkup(page).size();
        sameAsWholeParse = found == FindMarkupReferences(page).references;
        ScanPagePictures(page, kPageUrl, NoSheet,
                         [this](const std::string& address) { addresses.push_back(address); });
    }
};

const TFixture& Fixture()
{
    static const TFixture fixture;
    return fixture;
}

std::string Stamp()
{
    return TimeStamp();
}

// The bare matcher: compiled as the collector compiles it, no callback, no copies.
void Pcre2Alone(benchmark::State& state)
{
    const TFixture& f = Fixture();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPictureTagPattern),
                                     PCRE2_ZERO_TERMINATED, PCRE2_CASELESS | PCRE2_DOTALL,
                                     &error, &errorOffset, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(f.lowered.data());
    for (auto _ : state) {
        PCRE2_SIZE offset = 0;
        int count = 0;
        while (pcre2_match(code, subject, f.lowered.size(), offset, PCRE2_NOTEMPTY, data,
                           nullptr) >= 0) {
            offset = pcre2_get_ovector_pointer(data)[1];
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

// libxml2's parse of the page (without its inert markup) and the picture references it
// yields, nothing resolved.
void PageParse(benchmark::State& state)
{
    const TFixture& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindPageReferences(f.page).references.size());
}

// The shipped per-page scan: parse, base, resolution of every reference.
void PageScan(benchmark::State& state)
{
    const TFixture& f = Fixture();
    for (auto _ : state) {
        size_t count = 0;
        ScanPagePictures(f.page, kPageUrl, NoSheet, [&](const std::string&) { ++count; });
        benchmark::DoNotOptimize(count);
    }
}

void RepeatTest(benchmark::State& state)
{
    const TFixture& f = Fixture();
    for (auto _ : state) {
        TPictureList list;
        size_t added = 0;
        for (const std::string& address : f.addresses)
            if (!list.HasAddress(address)) {
                list.AddPicture(address, kSaveDir + "p.jpg");
                ++added;
            }
        benchmark::DoNotOptimize(added);
    }
}

// A name is taken once a task of this scan has it; the folder is not asked (see PathTest).
void FileNames(benchmark::State& state)
{
    const TFixture& f = Fixture();
    for (auto _ : state) {
        TNameSet started;
        TFreeNameMemo memo;
        const TNameTaken taken = [&](const std::string& name) { return started.Contains(name); };
        for (const std::string& address : f.addresses) {
            const std::string name = FreeFileName(PictureFileName(address, Stamp),
                                                  kMaxNameBytes, taken, Stamp, &memo);
            started.Insert(name);
        }
        benchmark::DoNotOptimize(started);
    }
}

// The one question the collector asks the disk per picture, in an empty folder.
void PathTest(benchmark::State& state)
{
    const TFixture& f = Fixture();
    char folderTemplate[] = "/tmp/imgarner-scanbench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string saveDir = std::string(folder) + "/";
    std::vector<std::string> names;
    for (const std::string& address : f.addresses)
        names.push_back(PictureFileName(address, Stamp));
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(PathExists(saveDir + name));
    rmdir(folder);
}

// Everything the collector does with the page once it has arrived, save the disk, the log
// and the download tasks: the shipped scan and the collector's per-picture steps.
void CollectorScan(benchmark::State& state)
{
    const TFixture& f = Fixture();
    for (auto _ : state) {
        TPictureList list;
        TNameSet started;
        TFreeNameMemo memo;
        const TNameTaken taken = [&](const std::string& name) { return started.Contains(name); };
        int count = 0;
        ScanPagePictures(f.page, kPageUrl, NoSheet, [&](const std::string& address) {
            if (list.HasAddress(address))
                return;
            ++count;
            const std::string name = FreeFileName(PictureFileName(address, Stamp),
                                                  kMaxNameBytes, taken, Stamp, &memo);
            const std::string path = kSaveDir + name;
            list.AddPicture(address, path);
            started.Insert(name);
        });
        benchmark::DoNotOptimize(count);
    }
}

// The search the item scans make for an element a page may not hold: the whole page read.
void FoldedSearch(benchmark::State& state)
{
    const TFixture& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindIgnoringAsciiCase(f.page, "<div id=\"description\""));
}

BENCHMARK(Pcre2Alone)->Unit(benchmark::kMillisecond);
BENCHMARK(PageParse)->Unit(benchmark::kMillisecond);
BENCHMARK(PageScan)->Unit(benchmark::kMillisecond);
BENCHMARK(RepeatTest)->Unit(benchmark::kMillisecond);
BENCHMARK(FileNames)->Unit(benchmark::kMillisecond);
BENCHMARK(PathTest)->Unit(benchmark::kMillisecond);
BENCHMARK(CollectorScan)->Unit(benchmark::kMillisecond);
BENCHMARK(FoldedSearch)->Unit(benchmark::kMillisecond);

// Prints Google Benchmark's table and keeps each benchmark's processor time for the
// summary: on a shared machine it moves far less than the wall clock.
class TKeepingReporter : public benchmark::ConsoleReporter {
public:
    TKeepingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds.emplace_back(run.benchmark_name(), run.GetAdjustedCPUTime()
                                         / benchmark::GetTimeUnitMultiplier(run.time_unit));
    }

    std::vector<std::pair<std::string, double>> seconds;
};

void PrintSummary(const std::vector<std::pair<std::string, double>>& seconds)
{
    const TFixture& f = Fixture();
    const double bytes = static_cast<double>(f.page.size());
    const double references = static_cast<double>(f.references);
    std::printf("\nPage: %.2f MiB, %zu picture references, %zu of them with an address\n",
                bytes / (1024 * 1024), f.references, f.addresses.size());
    std::printf("The parser reads %.2f MiB of it and finds %s\n", f.parsedBytes / 1048576.0,
                f.sameAsWholeParse ? "what it finds in the whole page"
                                   : "OTHER REFERENCES THAN IN THE WHOLE PAGE");
    std::printf("Processor time of one pass over the page:\n");
    std::printf("%-16s %12s %14s %10s\n", "work", "ms per page", "ns per ref", "ns per B");
    for (const auto& [name, time] : seconds)
        std::printf("%-16s %12.2f %14.1f %10.3f\n", name.c_str(), time * 1e3,
                    time * 1e9 / references, time * 1e9 / bytes);
    double pcre = 0;
    for (const auto& [name, time] : seconds)
        if (name == "Pcre2Alone")
            pcre = time;
    for (const auto& [name, time] : seconds)
        if (pcre > 0 && (name == "PageScan" || name == "CollectorScan"))
            std::printf("%s / Pcre2Alone: %.2f\n", name.c_str(), time / pcre);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Every pass frees megabytes; left to itself the allocator now and then hands them back
    // to the system and the next pass pays page faults, so one pass costs twice another.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    Fixture();
    TKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter.seconds);
    benchmark::Shutdown();
    return 0;
}
