/*
 * Runs one window of samples through the graph model and turns the three output tensors into note,
 * onset and contour activations. Loading errors leave the constructor as exceptions, whereas run()
 * reports a wrong window length, a failing graph or a lack of memory as text in its result, so
 * callers must look at the error before using the activations.
 */
#include "TfjsNoteModel.h"

#include <exception>
#include <map>
#include <new>

#include "model/TextExcerpt.h"

namespace kavrel {

namespace {

// The graph's names for its input and its outputs, as the package's own JavaScript uses them.
constexpr char kInput[] = "input_2";
constexpr char kNotes[] = "Identity_1";
constexpr char kOnsets[] = "Identity_2";
constexpr char kContours[] = "Identity";

}  // namespace

TfjsNoteModel::TfjsNoteModel(const std::string& folder,
                             const std::optional<graph::FileDigests>& pinned)
    : graph_(std::make_unique<graph::TfjsGraphModel>(folder, pinned)) {}

TfjsNoteModel::~TfjsNoteModel() = default;

NoteModelRun TfjsNoteModel::run(std::span<const float> window) {
    NoteModelRun result;
    // The input tensor below has a fixed shape, so a shorter last window must be filled up by the
    // caller.
    if (window.size() != static_cast<std::size_t>(kWindowSamples)) {
        result.error = "音高のモデルは " + std::to_string(kWindowSamples) +
                       " サンプルずつ聴きます（" + std::to_string(window.size()) +
                       " サンプルが渡されました）";
        return result;
    }
    try {
        const std::map<std::string, graph::Tensor> inputs = {
            {kInput,
             graph::Tensor::ofFloats({1, kWindowSamples, 1}, {window.begin(), window.end()})}};
        // The order of these names decides what outputs[0], outputs[1] and outputs[2] mean below.
        std::vector<graph::Tensor> outputs = graph_->run(inputs, {kNotes, kOnsets, kContours});
        const graph::Shape notesShape{1, kWindowFrames, PitchActivations::kPitches};
        const graph::Shape contoursShape{1, kWindowFrames, PitchActivations::kContourBins};
        // Must come before the values are taken over: `frames` is set from the constant, not from
        // the tensors, so another shape would leave it at odds with the data.
        if (outputs[0].shape != notesShape || outputs[1].shape != notesShape ||
            outputs[2].shape != contoursShape) {
            result.error = "音高のモデルの出力の形が違います";
            return result;
        }
        result.activations.frames = kWindowFrames;
        result.activations.notes.assign(outputs[0].floats.begin(), outputs[0].floats.end());
        result.activations.onsets.assign(outputs[1].floats.begin(), outputs[1].floats.end());
        result.activations.contours = std::move(outputs[2].floats);
    } catch (const graph::GraphError& e) {
        result.error = "音高のモデルを実行できません（" + excerpt(e.what(), 80) + "）";
    } catch (const std::bad_alloc&) {
        result.error = "音高のモデルを実行するメモリーが足りません";
    } catch (const std::exception& e) {
        result.error = "音高のモデルを実行できません（" + excerpt(e.what(), 80) + "）";
    }
    return result;
}

}  // namespace kavrel
