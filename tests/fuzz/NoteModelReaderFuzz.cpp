// Fuzz target for the note model's reader.
//
// The input up to its first NUL byte is model.json, the rest the weight shard it names (the
// small graph's own shard when there is no NUL). Reading must end in a model or in a short
// reason for the user, never a crash, another exception or an allocation beyond the limits; a
// model that reads is run once on a small input, which must end the same ways.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "SmallGraphModel.h"
#include "platform/TfjsGraphModel.h"

namespace {

std::string folder;

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void write(const std::string& name, std::string_view bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A reason quotes excerpts, never a whole value.
void requireShortReason(const kavrel::graph::GraphError& e) {
    const std::string_view reason = e.what();
    require(!reason.empty() && reason.size() < 600);
}

}  // namespace

// Makes the folder the inputs are written into, and with KAVREL_FUZZ_SEEDS set writes the
// seed corpus there: the small graph with its shard, and its model.json alone.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavrel-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    folder = pattern;
    std::atexit(removeFolder);
    if (const char* seeds = std::getenv("KAVREL_FUZZ_SEEDS")) {
        const kavrel::testing::SmallGraphModel model;
        std::ofstream(std::string(seeds) + "/small-graph", std::ios::binary)
            << model.json() << '\0' << model.shard();
        std::ofstream(std::string(seeds) + "/small-graph-json", std::ios::binary) << model.json();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = bytes.find('\0');
    write("model.json", bytes.substr(0, end));
    write(kavrel::testing::SmallGraphModel().shardName,
          end == std::string_view::npos ? kavrel::testing::SmallGraphModel().shard()
                                        : bytes.substr(end + 1));
    try {
        const kavrel::graph::TfjsGraphModel model(folder, std::nullopt);
        try {
            model.run({{"x", kavrel::graph::Tensor::ofFloats({2}, {1.0F, 2.0F})}}, {"y"});
        } catch (const kavrel::graph::GraphError& e) {
            requireShortReason(e);
        }
    } catch (const kavrel::graph::GraphError& e) {
        requireShortReason(e);
    }
    return 0;
}
