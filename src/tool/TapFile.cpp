#include "TapFile.h"

#include <fstream>

#include "../model/DecimalText.h"

namespace kavrel {

namespace {

std::string nameOf(const std::string& path) {
    return path == "-" ? "標準入力" : path;
}

std::vector<TapLine> linesOf(std::istream& in, const std::string& path) {
    std::vector<TapLine> lines;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) {
            continue;
        }
        const auto last = line.find_last_not_of(" \t\r");
        lines.push_back({number, line.substr(first, last - first + 1)});
    }
    if (in.bad()) {
        throw TapFileError(nameOf(path) + " を読めません");
    }
    return lines;
}

}  // namespace

std::vector<TapLine> readTapLines(const std::string& path, std::istream& in) {
    if (path == "-") {
        return linesOf(in, path);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw TapFileError(path + " を開けません");
    }
    return linesOf(file, path);
}

std::string notATapTime(const std::string& path, const TapLine& line) {
    return nameOf(path) + " の" + toText(line.number) +
           "行目がタップ時刻(ms)ではありません: " + line.text;
}

}  // namespace kavrel
