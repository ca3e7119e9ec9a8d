// The note model's files are read as untrusted input: whatever lies in the model's folder, the
// reader gives the user a reason naming the file, at once and without reading or allocating
// more than the files and sane shapes hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FifoReader.h"
#include "SmallGraphModel.h"
#include "TempFolder.h"
#include "platform/GraphOps.h"
#include "platform/Sha256.h"
#include "platform/TfjsGraphModel.h"
#include "platform/TfjsNoteModel.h"

namespace kavrel::testing {
namespace {

using graph::FileDigests;
using graph::GraphError;
using graph::Tensor;
using graph::TfjsGraphModel;

// The error reading `folder` gives, or "" when it reads.
std::string loadError(const std::string& folder,
                      const std::optional<FileDigests>& pinned = std::nullopt) {
    // Only a GraphError becomes text here. Another exception type would escape and fail the
    // calling test, so an empty result means the constructor finished reading the folder.
    try {
        TfjsGraphModel model(folder, pinned);
    } catch (const GraphError& e) {
        return e.what();
    }
    return {};
}

// Keys each digest by file name, the shard under whatever name this model gives it. A folder
// written from the same model therefore matches, while a change to either file's content shows up
// under that file's own name.
FileDigests digestsOf(const SmallGraphModel& model) {
    return {{"model.json", sha256Hex(model.json())}, {model.shardName, sha256Hex(model.shard())}};
}

TEST(NoteModelFiles, TheSmallGraphReadsAndRuns) {
    TempFolder folder;
    const SmallGraphModel model;
    model.writeTo(folder.path().string());
    // Loading against the model's own digests shows that a matching pin is accepted, which the
    // damaged folders below cannot show.
    const TfjsGraphModel graph(folder.path().string(), digestsOf(model));
    const std::vector<Tensor> y = graph.run({{"x", Tensor::ofFloats({2}, {1.0F, 2.0F})}}, {"y"});
    ASSERT_EQ(y.size(), 1U);
    EXPECT_EQ(y[0].shape, graph::Shape{3});
    EXPECT_EQ(y[0].floats, (std::vector<float>{0.0F, 2.5F, 0.0F}));
    // An empty weight reads as well.
    SmallGraphModel empty;
    // The shape and the values must shrink together. Weights are cut from the shard one after
    // another by their shapes, so a shape that claims more than its values would eat into the next
    // weight.
    empty.cShape = "[0]";
    empty.c.clear();
    TempFolder emptyFolder;
    empty.writeTo(emptyFolder.path().string());
    EXPECT_EQ(loadError(emptyFolder.path().string()), "");
    // This is SHA-256's well-known test vector. It pins the hash to the standard, because the
    // other digest checks here use sha256Hex on both sides and would agree even if it computed
    // something else.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// One way to damage a model: `make` fills an empty folder, and each string in `reasonHas` must
// then occur somewhere in the error. Without `pinned` no digests are handed to the reader, so the
// reason has to come from reading the files themselves.
struct DamagedModel {
    const char* what;
    std::function<void(const TempFolder&)> make;
    std::vector<std::string> reasonHas;
    std::optional<FileDigests> pinned = std::nullopt;
};

// Starts from an intact model and applies one change, so that the change alone accounts for the
// error.
void writeWith(const TempFolder& folder, const std::function<void(SmallGraphModel&)>& change) {
    SmallGraphModel model;
    change(model);
    model.writeTo(folder.path().string());
}

TEST(NoteModelFiles, ADamagedModelFolderGivesItsReason) {
    namespace fs = std::filesystem;
    const FileDigests published = digestsOf(SmallGraphModel());
    // Declared outside the table because the last case's lambda captures it by reference: it has
    // to live until the loop below has run.
    SmallGraphModel extra;
    extra.shardName = "extra.bin";
    const std::vector<DamagedModel> cases = {
        {"model.json is /dev/zero",
         [](const TempFolder& f) { fs::create_symlink("/dev/zero", f.file("model.json")); },
         {"音高のモデルを読み込めません", "model.json", "デバイス"}},
        {"the weights are /dev/zero",
         [](const TempFolder& f) {
             // Passing false has to leave the shard unwritten, since create_symlink throws when
             // its path already exists. The reason expected is that the link leads out of the
             // folder, whereas model.json, linked to the same device, is refused for being a
             // device.
             SmallGraphModel().writeTo(f.path().string(), false);
             fs::create_symlink("/dev/zero", f.file("group1-shard1of1.bin"));
         },
         {"音高のモデルが壊れています", "group1-shard1of1.bin", "フォルダーの外"}},
        {"model.json is a FIFO",
         [](const TempFolder& f) { ASSERT_EQ(::mkfifo(f.file("model.json").c_str(), 0600), 0); },
         {"model.json", "FIFO"}},
        {"model.json is larger than any model (a sparse gigabyte)",
         [](const TempFolder& f) {
             std::ofstream(f.file("model.json")) << "{";
             // Growing the file leaves a hole, so a size of 2^30 bytes takes hardly any disk
             // space. The reason must be the size, not the broken JSON that reading the content
             // would find.
             fs::resize_file(f.file("model.json"), std::uintmax_t{1} << 30);
         },
         {"model.json", "大きすぎます"}},
        {"model.json is a folder",
         [](const TempFolder& f) { fs::create_directory(f.file("model.json")); },
         {"model.json", "フォルダー"}},
        {"a weight path climbs out of the folder",
         [](const TempFolder& f) {
             writeWith(f, [](SmallGraphModel& m) { m.shardName = "../../../dev/zero"; });
         },
         {"model.json", "../../../dev/zero", "フォルダーの外"}},
        {"a weight path is absolute",
         [](const TempFolder& f) {
             writeWith(f, [](SmallGraphModel& m) { m.shardName = "/dev/zero"; });
         },
         {"/dev/zero", "フォルダーの外"}},
        {"a weight is shaped far beyond any model",
         [](const TempFolder& f) {
             // 2^30 floats would need 4 GiB. The error must be about the shape, so the reader has
             // to judge it before it allocates or looks for the bytes.
             writeWith(f, [](SmallGraphModel& m) { m.cShape = "[1073741824]"; });
         },
         {"group1-shard1of1.bin", "「c」の形"}},
        {"a weight's element count overflows",
         [](const TempFolder& f) {
             // 2^32 × 2^32 is 2^64, which wraps to 0 in 64 bits. An unchecked product would look
             // like an empty weight, and empty weights are accepted.
             writeWith(f, [](SmallGraphModel& m) { m.cShape = "[4294967296, 4294967296]"; });
         },
         {"group1-shard1of1.bin", "「c」の形"}},
        {"a weight has a negative axis",
         [](const TempFolder& f) { writeWith(f, [](SmallGraphModel& m) { m.cShape = "[-2]"; }); },
         {"「c」の形"}},
        {"a weight's shape holds a float",
         [](const TempFolder& f) { writeWith(f, [](SmallGraphModel& m) { m.cShape = "[1e30]"; }); },
         {"model.json", "整数でない値"}},
        {"the shard ends inside a weight",
         [](const TempFolder& f) { writeWith(f, [](SmallGraphModel& m) { m.cShape = "[3]"; }); },
         {"group1-shard1of1.bin", "「p」の途中で終わっています"}},
        {"an integer attribute is not one",
         [](const TempFolder& f) {
             writeWith(
                 f, [](SmallGraphModel& m) { m.padAttribute = R"("attr": {"T": {"i": "x1"}})"; });
         },
         {"model.json", "整数でない値「x1」"}},
        {"an integer attribute overflows",
         [](const TempFolder& f) {
             writeWith(f, [](SmallGraphModel& m) {
                 // Twenty digits, beyond the largest 64-bit integer of about 9.2 × 10^18. It must
                 // be refused like text that is no number, not clamped or wrapped.
                 m.padAttribute = R"("attr": {"T": {"i": "99999999999999999999"}})";
             });
         },
         {"model.json", "整数でない値"}},
        {"model.json is cut short",
         [](const TempFolder& f) {
             std::ofstream(f.file("model.json")) << R"({"modelTopology": )";
         },
         {"音高のモデルが壊れています", "model.json", "JSON として読めません"}},
        {"model.json lacks its weights",
         [](const TempFolder& f) {
             std::ofstream(f.file("model.json")) << R"({"modelTopology": {"node": []}})";
         },
         {"model.json", "weightsManifest"}},
        {"the weights differ from the published ones",
         [](const TempFolder& f) { writeWith(f, [](SmallGraphModel& m) {
                                       // Only the values change, so model.json still matches its
                                       // digest and the reason has to name the shard.
                                       m.c = {1.5F, -2.5F};
                                   }); },
         {"音高のモデルのファイルが正しくありません",
          "group1-shard1of1.bin が公開時のものと違います"},
         published},
        {"model.json differs from the published one",
         [](const TempFolder& f) {
             // The reason expected is the digest's, not a complaint about the missing attribute,
             // so the comparison has to win over whatever the graph's content would give.
             writeWith(f, [](SmallGraphModel& m) { m.padAttribute = R"("attr": {})"; });
         },
         {"音高のモデルのファイルが正しくありません", "model.json が公開時のものと違います"},
         published},
        {"a shard the published model does not have",
         [&](const TempFolder& f) {
             // The pinned digests list only model.json, which matches. The shard it names has no
             // entry, and that must be an error rather than a file left unchecked.
             extra.writeTo(f.path().string());
             std::ofstream(f.file("extra.bin")) << extra.shard();
         },
         {"音高のモデルのファイルが正しくありません", "extra.bin は公開時のモデルにありません"},
         FileDigests{{"model.json", sha256Hex(extra.json())}}},
    };
    for (const DamagedModel& damaged : cases) {
        TempFolder folder;
        // This has to come before the FifoReader, which needs the FIFO to exist. An ASSERT that
        // fails inside `make` leaves only that lambda, and the loop goes on.
        damaged.make(folder);
        // Nothing waits for a writer of a FIFO: its read end is open already.
        FifoReader reader(folder.file("model.json"));
        const std::string reason = loadError(folder.path().string(), damaged.pinned);
        for (const std::string& part : damaged.reasonHas) {
            EXPECT_NE(reason.find(part), std::string::npos) << damaged.what << ": " << reason;
        }
    }
}

TEST(NoteModelFiles, AbsurdValuesInsideTheWeightsStopTheRunWithAReason) {
    struct AbsurdRun {
        const char* what;
        std::int64_t width;  // of c, as [1, width]
        std::vector<std::int32_t> paddings;
        Tensor x;
    };
    const std::vector<AbsurdRun> cases = {
        {"a padding of 2^30", 1, {0, 0, 1 << 30, 0}, Tensor::ofFloats({1, 1}, {1})},
        // 8,192 × 1 plus 1 × 8,192: small inputs, a sum of 67 million elements.
        {"a broadcast far beyond any model",
         8192,
         {0, 0, 0, 0},
         Tensor::ofFloats({8192, 1}, std::vector<float>(8192))},
    };
    for (const AbsurdRun& absurd : cases) {
        TempFolder folder;
        SmallGraphModel model;
        // The shape's text and the number of values come from the same width, so the files
        // themselves read well and only the run meets the absurd size.
        model.cShape = "[1, " + std::to_string(absurd.width) + "]";
        model.c.assign(static_cast<std::size_t>(absurd.width), 1.0F);
        // One row for each axis, holding the padding before and after it. {0, 0, 2^30, 0} would
        // turn a 1 × 1 sum into 1 × 1,073,741,825 elements, over 4 GiB of floats.
        model.pShape = "[2, 2]";
        model.p = absurd.paddings;
        model.writeTo(folder.path().string());
        // Built outside EXPECT_THROW, so that an error while reading fails the test instead of
        // passing for the one expected from the run.
        const TfjsGraphModel graph(folder.path().string(), std::nullopt);
        EXPECT_THROW(graph.run({{"x", absurd.x}}, {"y"}), GraphError) << absurd.what;
    }
}

// A graph that reads but is not the note model fails each run, saying so in Japanese.
TEST(NoteModelFiles, ARunThatFailsSaysWhy) {
    TempFolder folder;
    SmallGraphModel().writeTo(folder.path().string());
    TfjsNoteModel model(folder.path().string(), std::nullopt);
    // A full window gets past any check of the length and fails on the graph itself, while three
    // samples are the wrong length to begin with. Either way the reason comes back in the result,
    // not as an exception.
    for (const std::size_t samples : {std::size_t{NoteModel::kWindowSamples}, std::size_t{3}}) {
        const NoteModelRun run = model.run(std::vector<float>(samples));
        EXPECT_EQ(run.error.rfind("音高のモデル", 0), 0U) << run.error;
    }
}

}  // namespace
}  // namespace kavrel::testing
