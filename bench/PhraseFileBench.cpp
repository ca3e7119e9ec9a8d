// Opening and saving a large work: 1,000 phrases of 170 rows (about 1.2 million lines).
// Times reading the file into the phrase book and writing it, each as a ratio to the time
// `iconv -f CP932 -t UTF-8` alone takes to convert the same file, measured side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LargeWork.h"
#include "model/Work.h"
#include "phrases/PhraseFile.h"

namespace {

using namespace kavrel;
using bench::makePhrase;

// The steady clock never jumps when the system time is adjusted, so a difference of two readings
// is a true elapsed time.
double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's list in round order. Needs at least one
// value. With 7 values it returns index 3, the middle one; with 4 it returns index 2, the upper of
// the middle two.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    Work work;
    work.settings.title = "大きな作品";
    for (int i = 1; i <= 1000; ++i) {
        work.phrases.append(makePhrase(i));
    }
    const auto folder = std::filesystem::temp_directory_path() / "kavrel-bench";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "large-kvrl.txt").string();
    // Written once untimed, because the first round converts and reads this file before it writes
    // it.
    writePhraseFile(work, path);
    const std::string iconvCommand =
        "iconv -f CP932 -t UTF-8 '" + path + "' > '" + (folder / "large.utf8").string() + "'";

    std::vector<double> iconvTimes, readTimes, writeTimes;
    std::size_t lineCount = 0;
    // The three measurements take turns within each round, so a slow spell of the machine tends to
    // touch all of them rather than skew one ratio.
    for (int round = 0; round < rounds; ++round) {
        iconvTimes.push_back(secondsOf([&] {
            // The time includes starting the shell and the process as well as writing the
            // converted file.
            if (std::system(iconvCommand.c_str()) != 0) {
                std::fprintf(stderr, "iconv failed\n");
                std::exit(1);
            }
        }));
        readTimes.push_back(secondsOf([&] {
            // Built and destroyed inside the timed call, so each round fills a fresh work and pays
            // for its teardown too, along with the line count below.
            Work opened;
            const std::string text = readFileText(path);
            lineCount = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            readPhraseFile(opened, text);
            // A short read would look fast, so a wrong phrase count ends the run.
            if (opened.phrases.size() != 1000) {
                std::fprintf(stderr, "read %d phrases\n", opened.phrases.size());
                std::exit(1);
            }
        }));
        // Overwrites the file that the next round reads, from the same unchanged work.
        writeTimes.push_back(secondsOf([&] { writePhraseFile(work, path); }));
    }
    const double iconvTime = median(iconvTimes);
    const double readTime = median(readTimes);
    const double writeTime = median(writeTimes);
    std::printf("phrase file: %zu lines, %ju bytes; median of %d rounds\n", lineCount,
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)), rounds);
    std::printf("iconv -f CP932 -t UTF-8: %8.1f ms (1.00x)\n", iconvTime * 1e3);
    // With iconv at 20 ms and reading at 50 ms this prints 2.50x.
    std::printf("read into the book:      %8.1f ms (%.2fx)\n", readTime * 1e3,
                readTime / iconvTime);
    std::printf("write the file:          %8.1f ms (%.2fx)\n", writeTime * 1e3,
                writeTime / iconvTime);
    // Must follow the report above, which still asks for the file's size.
    std::filesystem::remove_all(folder);
    return 0;
}
