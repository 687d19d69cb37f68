// Runs a fuzz harness without libFuzzer: every file of the given corpus folders, then a fixed
// number of deterministic mutations of each (bytes flipped, cut, repeated), so that the regular
// test run keeps the decoders honest on malformed input. With the fuzz preset the harnesses link
// against libFuzzer instead and this file is not used.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
std::vector<std::string> readCorpus(int argc, char** argv) {
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(p);
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return inputs;
}

void run(const std::string& s) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
}  // namespace

int main(int argc, char** argv) {
    const auto corpus = readCorpus(argc, argv);
    if (corpus.empty()) {
        std::fprintf(stderr, "fuzz driver: no corpus given\n");
        return 1;
    }
    std::mt19937_64 random(20261216);
    const char* interesting[] = {"{", "}", "[", "]", "\"", ",", ":", "null", "-1", "1e308", "18446744073709551616",
                                 "0.5", "true", "\"\"", "NaN", "-0", "4294967296", "\\u0000"};
    std::size_t runs = 0;
    for (const auto& input : corpus) {
        run(input);
        ++runs;
        for (int m = 0; m < 400; ++m) {
            std::string s = input;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits && !s.empty(); ++e) {
                const std::size_t at = random() % s.size();
                switch (random() % 4) {
                    case 0: s[at] = static_cast<char>(random() % 256); break;
                    case 1: s.erase(at, 1 + random() % 8); break;
                    case 2: s.insert(at, interesting[random() % std::size(interesting)]); break;
                    case 3: s.insert(at, s.substr(at, random() % 16)); break;
                }
            }
            run(s);
            ++runs;
        }
    }
    std::printf("fuzz driver: %zu inputs ran without a fault\n", runs);
    return 0;
}
