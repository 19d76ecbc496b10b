/*
 * Writes a 2000-item catalogue once as plain XML in a temporary folder with a random name, then
 * scrambles it into pfile.cf with CEncodeProxy. Both benchmarks use that file: one times a whole
 * load, the other one lookup that fills a parameter record. Generated() holds the file in a
 * function-local static, which creates it on the first call and removes the folder at program
 * exit.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mvutil/CEncodeProxy.h"
#include "profiles/ProfileCatalogue.h"

namespace {

constexpr int kProfiles = 2000;

std::string Title(int i) {
    // The number in each title makes every title distinct, so one title finds exactly one item.
    return "Profile " + std::to_string(i) + " - MP4 H.264/AAC";
}

// A scrambled catalogue of kProfiles items shaped like the shipped ones, written once.
class GeneratedCatalogue {
public:
    GeneratedCatalogue() {
        m_dir = std::filesystem::temp_directory_path() /
                ("morvane-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_dir);
        const std::string plain = (m_dir / "pfile.xml").string();
        {
            std::ofstream out(plain);
            out << "<?xml version=\"1.0\"?>\n<config>\n<product>\n";
            // Twelve product-level parameters come before the profile items.
            for (int i = 0; i < 12; ++i) {
                out << "<parameter name=\"CFG_KEY_" << i << "\" value=\"value " << i << "\"/>\n";
            }
            out << "</product>\n<pfile>\n";
            // Each item gets title Title(i), name p followed by i, index i, and the same eleven
            // parameters.
            for (int i = 0; i < kProfiles; ++i) {
                out << "<item title=\"" << Title(i) << "\" name=\"p" << i << "\" index=\"" << i
                    << "\" type=\"video\" description=\"A generated profile.\">\n"
                    << "<parameter name=\"extension\" value=\"mp4\"/>\n"
                    << "<parameter name=\"format\" value=\"mp4\"/>\n"
                    << "<parameter name=\"videocompression\" value=\"libx264\"/>\n"
                    << "<parameter name=\"videobitrate\" value=\"default\"/>\n"
                    << "<parameter name=\"framesize\" value=\"1280*720\"/>\n"
                    << "<parameter name=\"aspect\" value=\"16:9\"/>\n"
                    << "<parameter name=\"resizemethod\" value=\"2\"/>\n"
                    << "<parameter name=\"audioformat\" value=\"aac\"/>\n"
                    << "<parameter name=\"audiobitrate\" value=\"160000\"/>\n"
                    << "<parameter name=\"audiofrequency\" value=\"48000\"/>\n"
                    << "<parameter name=\"audiochannels\" value=\"2\"/>\n"
                    << "<parameter name=\"additional\" value=\"-preset veryfast -crf 23\"/>\n"
                    << "</item>\n";
            }
            out << "</pfile>\n</config>\n";
        }
        m_path = (m_dir / "pfile.cf").string();
        CEncodeProxy().Encode(plain, m_path);
    }
    ~GeneratedCatalogue() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

const GeneratedCatalogue& Generated() {
    static const GeneratedCatalogue generated;
    return generated;
}

}  // namespace

// Descramble, parse and build the catalogue, as the first GetInstance does.
static void BM_LoadCatalogue2000(benchmark::State& state) {
    const std::string& path = Generated().Path();
    for (auto _ : state) {
        ProfileCatalogue catalogue;
        // A failed load ends the benchmark with an error instead of timing nothing.
        if (catalogue.Load(path) != ProfileCatalogue::LoadResult::Ok) {
            state.SkipWithError("the generated catalogue did not load");
            break;
        }
        // Looking up the first title uses the loaded catalogue, so the load cannot be optimised
        // away.
        benchmark::DoNotOptimize(catalogue.FindItem(Title(0)));
    }
}
BENCHMARK(BM_LoadCatalogue2000)->Unit(benchmark::kMillisecond);

// One conversion start's lookup: find the title among 2,000 and fill the record.
static void BM_FillParameters(benchmark::State& state) {
    ProfileCatalogue catalogue;
    // Loaded once, outside the loop, so only the lookup and the filling are timed.
    catalogue.Load(Generated().Path());
    // Title(1000), halfway through the items.
    const std::string title = Title(kProfiles / 2);
    for (auto _ : state) {
        // A fresh record each iteration, so every fill starts from an empty one.
        ProfileParameters record;
        catalogue.FillParameters(title, record);
        benchmark::DoNotOptimize(record.additionalArguments.data());
    }
}
BENCHMARK(BM_FillParameters);
