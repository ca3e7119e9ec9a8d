/*
 * Loads a TensorFlow.js graph and its weights into two maps keyed by node name, then evaluates
 * just the nodes that the requested outputs depend on. Loading takes each shard through path
 * confinement, a size limit and an optional digest check before cutting it into tensors, and ends
 * by checking that the nodes and weights fit together. A run orders the nodes depth first and
 * passes each computed one to evaluate(), which reads its attributes and picks the tensor
 * operation. Neither map changes after construction; a run keeps its working state in locals.
 */
#include "TfjsGraphModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "GraphOps.h"
#include "Sha256.h"
#include "model/TextExcerpt.h"
#include "phrases/FileAccess.h"

namespace kavrel::graph {

// An attribute of an operation in whichever of its forms model.json gives.
struct Attribute {
    // Empty when the key is absent, so that integerAttribute() can tell a stored 0 from no value
    // at all.
    std::optional<std::int64_t> integer;
    std::vector<std::int64_t> integers;
    std::string text;  // base64, as stored
    std::vector<std::string> texts;
    bool flag = false;
};

// One operation of the graph, with the attributes it was given.
struct GraphNode {
    std::string op;
    // Producer names without their ":0", control dependencies left out, in the order evaluate()
    // indexes them.
    std::vector<std::string> inputs;
    std::map<std::string, Attribute> attributes;
};

namespace {

using Json = nlohmann::json;

// String attributes are stored base64-encoded; these are the values the note model's graph
// uses, compared as stored.
constexpr char kSame[] = "U0FNRQ==";           // SAME
constexpr char kValid[] = "VkFMSUQ=";          // VALID
constexpr char kNhwc[] = "TkhXQw==";           // NHWC
constexpr char kReflect[] = "UkVGTEVDVA==";    // REFLECT
constexpr char kSymmetric[] = "U1lNTUVUUklD";  // SYMMETRIC
constexpr char kBiasAdd[] = "Qmlhc0FkZA==";    // BiasAdd
constexpr char kRelu[] = "UmVsdQ==";           // Relu

constexpr char kGraphFile[] = "model.json";
// Far above the note model's own (175 kB of graph, 742 kB of weights, 500 nodes), far below
// what would exhaust memory.
constexpr std::size_t kMaxGraphBytes = std::size_t{4} << 20;
// A total for all shards together: after one of 10 MiB, the next may have at most 6 MiB.
constexpr std::size_t kMaxWeightBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxNodes = 4096;

// Being [[noreturn]], it can end a function that returns a value, as weightFrom() does for an
// unknown type.
[[noreturn]] void damaged(const std::string& file, const std::string& what) {
    throw GraphError("音高のモデルが壊れています（" + file + ": " + what + "）");
}

// `name` in `folder`, which it may not leave: no absolute path, no "..", and no link out.
std::filesystem::path confinedPath(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path relative(name);
    const auto outside = [&] {
        damaged(kGraphFile, "重みのファイル「" + excerpt(name) + "」がモデルのフォルダーの外です");
    };
    // Judged on the name as written, before the disk is touched, so "a/../b" is refused although
    // it would stay inside.
    if (name.empty() || relative.is_absolute() ||
        std::find(relative.begin(), relative.end(), "..") != relative.end()) {
        outside();
    }
    std::error_code baseError;
    std::error_code resolvedError;
    // Resolves symbolic links in the part of the path that exists, so a link leading elsewhere
    // shows in `resolved`. The file itself need not exist yet; a missing one is left for the read
    // to report.
    const fs::path base = fs::weakly_canonical(folder, baseError);
    fs::path resolved = fs::weakly_canonical(base / relative, resolvedError);
    // Compared component by component, not as text: with the base /m/a, the path /m/ab/x already
    // differs at "ab" and is refused. The base must be used up entirely, and something must remain
    // of `resolved`, otherwise the name stands for the folder itself.
    const auto [inBase, inResolved] =
        std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (baseError || resolvedError || base.empty() || inBase != base.end() ||
        inResolved == resolved.end()) {
        outside();
    }
    return resolved;
}

// The bytes of one file of the model, checked against its pinned digest when there is one.
std::string readModelFile(const std::filesystem::path& path, const std::string& name,
                          std::size_t maxBytes, const std::optional<FileDigests>& pinned) {
    std::string bytes;
    try {
        bytes = readWholeFile(path.string(), maxBytes);
    } catch (const FileError& e) {
        throw GraphError(std::string("音高のモデルを読み込めません\n") + e.what());
    }
    // With digests given, a file they do not list is refused just like one whose bytes differ. The
    // lookup uses the name as the manifest writes it, not the resolved path, and the hash covers
    // the very bytes that are returned.
    if (pinned) {
        const auto digest = pinned->find(name);
        if (digest == pinned->end()) {
            throw GraphError("音高のモデルのファイルが正しくありません（" + excerpt(name) +
                             " は公開時のモデルにありません）");
        }
        if (sha256Hex(bytes) != digest->second) {
            throw GraphError("音高のモデルのファイルが正しくありません（" + name +
                             " が公開時のものと違います）");
        }
    }
    return bytes;
}

// A node's input by the name of the node that makes it ("name:0" is the first output).
std::string producerOf(std::string input) {
    const auto colon = input.find(':');
    if (colon != std::string::npos) {
        // run() keeps one tensor per node, so only the first output can be served: "x:0" becomes
        // "x", while "x:1" is refused.
        if (input.substr(colon + 1) != "0") {
            damaged(kGraphFile, "二つ目の出力「" + excerpt(input) + "」は読めません");
        }
        input.resize(colon);
    }
    return input;
}

// Null when the node lacks the attribute. The readers below turn that into a default, and do the
// same for an attribute stored in another form, so neither case is an error at this point.
const Attribute* attributeOf(const GraphNode& node, const char* name) {
    const auto found = node.attributes.find(name);
    return found == node.attributes.end() ? nullptr : &found->second;
}

std::int64_t integerAttribute(const GraphNode& node, const char* name, std::int64_t otherwise) {
    const Attribute* attribute = attributeOf(node, name);
    return attribute && attribute->integer ? *attribute->integer : otherwise;
}

Indices integerList(const GraphNode& node, const char* name) {
    const Attribute* attribute = attributeOf(node, name);
    return attribute ? attribute->integers : Indices{};
}

// Still in base64, for comparison with the constants above. Empty when absent, which convolution()
// accepts for the layout but not for the padding.
std::string stringAttribute(const GraphNode& node, const char* name) {
    const Attribute* attribute = attributeOf(node, name);
    return attribute ? attribute->text : std::string();
}

std::vector<std::string> stringList(const GraphNode& node, const char* name) {
    const Attribute* attribute = attributeOf(node, name);
    return attribute ? attribute->texts : std::vector<std::string>{};
}

bool booleanAttribute(const GraphNode& node, const char* name) {
    const Attribute* attribute = attributeOf(node, name);
    return attribute && attribute->flag;
}

// Integers are stored as strings, in case they exceed what JSON numbers keep exactly.
std::int64_t integerOf(const Json& value) {
    const std::string text = value.get<std::string>();
    std::int64_t result = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, result);
    // from_chars stops at the first character it cannot use without calling that an error, so the
    // end must be checked too: "12x" gives 12 and no error, yet is refused. Empty text and values
    // beyond 64 bits do set the error.
    if (error != std::errc() || stop != end) {
        damaged(kGraphFile, "整数でない値「" + excerpt(text) + "」");
    }
    return result;
}

// Fills the fields whose keys are present and leaves the others at their defaults. A form not read
// here leaves an entry with nothing in it, while a known key with the wrong JSON type throws and
// is reported by the constructor.
Attribute attributeFrom(const Json& value) {
    Attribute attribute;
    if (value.contains("i")) {
        attribute.integer = integerOf(value.at("i"));
    }
    attribute.text = value.value("s", std::string());
    attribute.flag = value.value("b", false);
    if (value.contains("list")) {
        const Json& list = value.at("list");
        for (const Json& i : list.value("i", Json::array())) {
            attribute.integers.push_back(integerOf(i));
        }
        for (const Json& text : list.value("s", Json::array())) {
            attribute.texts.push_back(text.get<std::string>());
        }
    }
    return attribute;
}

Indices integersOf(const Tensor& t) {
    if (!t.isInt) {
        throw GraphError("expected an integer tensor");
    }
    return t.ints;
}

// Looks at the number of values, not the rank, so an axis may come as a scalar or as a vector of
// one.
std::int64_t scalarOf(const Tensor& t) {
    const Indices values = integersOf(t);
    if (values.size() != 1) {
        throw GraphError("expected one integer");
    }
    return values.front();
}

Tensor convolution(const GraphNode& node, const std::vector<const Tensor*>& in, bool fused) {
    const Indices strides = integerList(node, "strides");
    const Indices dilations = integerList(node, "dilations");
    const std::string padding = stringAttribute(node, "padding");
    const std::string format = stringAttribute(node, "data_format");
    // Whatever conv2d() is not told about must have its neutral value, since it would otherwise be
    // ignored and give wrong results. Strides are per NHWC dimension: {1, 1, 3, 1} passes 1 for
    // the height and 3 for the width, and a stride over batch or channels is refused. Absent
    // dilations count as 1.
    if (strides.size() != 4 || strides[0] != 1 || strides[3] != 1 ||
        std::any_of(dilations.begin(), dilations.end(), [](std::int64_t d) { return d != 1; }) ||
        (padding != kSame && padding != kValid) || (!format.empty() && format != kNhwc)) {
        throw GraphError(node.op + ": unsupported strides, dilations, padding or layout");
    }
    const Tensor* bias = nullptr;
    bool relu = false;
    if (fused) {
        const std::vector<std::string> ops = stringList(node, "fused_ops");
        // Two forms are accepted: BiasAdd alone, or BiasAdd followed by Relu. The bias is the
        // third input, hence the exact count of three.
        if (ops.empty() || ops[0] != kBiasAdd || ops.size() > 2 ||
            (ops.size() == 2 && ops[1] != kRelu) || in.size() != 3) {
            throw GraphError("_FusedConv2D: unsupported fused operations");
        }
        bias = in[2];
        relu = ops.size() == 2;
    }
    return conv2d(*in[0], *in[1], strides[1], strides[2],
                  padding == kSame ? Padding::Same : Padding::Valid, bias, relu);
}

Indices reductionAxes(const Tensor& t) {
    return integersOf(t);
}

// What each operation makes of its inputs.
Tensor evaluate(const GraphNode& node, const std::vector<const Tensor*>& in) {
    // Each branch calls this before indexing `in`, because loading does not check how many inputs
    // an operation has. It is a lower bound: ConcatV2 and Pack use all they are given.
    const auto need = [&](std::size_t count) {
        if (in.size() < count) {
            throw GraphError(node.op + ": missing inputs");
        }
    };
    const std::string& op = node.op;
    if (op == "Identity") {
        need(1);
        // A copy, since run() may erase the producer's tensor right after this node.
        return *in[0];
    }
    if (op == "Shape") {
        need(1);
        // The dimensions become the values: an input of shape {1, 8, 4} gives the integers 1, 8, 4
        // in a tensor of shape {3}.
        return Tensor::ofInts({in[0]->rank()}, in[0]->shape);
    }
    if (op == "Transpose") {
        need(2);
        return transpose(*in[0], integersOf(*in[1]));
    }
    if (op == "Reshape") {
        need(2);
        return reshape(*in[0], integersOf(*in[1]));
    }
    if (op == "ExpandDims") {
        need(2);
        return expandDims(*in[0], scalarOf(*in[1]));
    }
    if (op == "Squeeze") {
        need(1);
        return squeeze(*in[0], integerList(node, "squeeze_dims"));
    }
    if (op == "Pad" || op == "MirrorPad") {
        need(2);
        PadMode mode = PadMode::Zeros;
        if (op == "MirrorPad") {
            const std::string name = stringAttribute(node, "mode");
            if (name != kReflect && name != kSymmetric) {
                throw GraphError("MirrorPad: unknown mode");
            }
            mode = name == kReflect ? PadMode::Reflect : PadMode::Symmetric;
        }
        return pad(*in[0], integersOf(*in[1]), mode);
    }
    if (op == "StridedSlice") {
        need(4);
        const SliceMasks masks{
            integerAttribute(node, "begin_mask", 0), integerAttribute(node, "end_mask", 0),
            integerAttribute(node, "ellipsis_mask", 0), integerAttribute(node, "new_axis_mask", 0),
            integerAttribute(node, "shrink_axis_mask", 0)};
        return stridedSlice(*in[0], integersOf(*in[1]), integersOf(*in[2]), integersOf(*in[3]),
                            masks);
    }
    if (op == "ConcatV2") {
        need(2);
        // The last input is the axis and those before it are the tensors to join, so four inputs
        // join three tensors.
        return concat({in.begin(), in.end() - 1}, scalarOf(*in.back()));
    }
    if (op == "Pack") {
        need(1);
        // Here every input is a tensor to stack; the axis is an attribute, 0 when absent.
        return pack(in, integerAttribute(node, "axis", 0));
    }
    if (op == "Conv2D" || op == "_FusedConv2D") {
        need(2);
        return convolution(node, in, op == "_FusedConv2D");
    }
    if (op == "Sum" || op == "Min" || op == "Max") {
        need(2);
        const Reduction reduction = op == "Sum"   ? Reduction::Sum
                                    : op == "Min" ? Reduction::Min
                                                  : Reduction::Max;
        return reduce(*in[0], reductionAxes(*in[1]), booleanAttribute(node, "keep_dims"),
                      reduction);
    }
    using Unary = double (*)(double);
    // The lambdas capture nothing, so they convert to the plain function pointers that map() is
    // given. The table is built on the first call that gets here and only read afterwards.
    static const std::map<std::string, Unary> kUnary = {
        {"Neg", [](double x) { return -x; }},
        {"Square", [](double x) { return x * x; }},
        {"Sqrt", [](double x) { return std::sqrt(x); }},
        {"Log", [](double x) { return std::log(x); }},
        {"Relu", [](double x) { return std::max(x, 0.0); }},
        {"Sigmoid", [](double x) { return 1.0 / (1.0 + std::exp(-x)); }},
    };
    if (const auto unary = kUnary.find(op); unary != kUnary.end()) {
        need(1);
        return map(*in[0], unary->second);
    }
    using Binary = double (*)(double, double);
    // DivNoNan tests the divisor first, so 5 / 0 and 0 / 0 both give 0 instead of infinity or NaN.
    static const std::map<std::string, Binary> kBinary = {
        {"Add", [](double a, double b) { return a + b; }},
        {"AddV2", [](double a, double b) { return a + b; }},
        {"Sub", [](double a, double b) { return a - b; }},
        {"Mul", [](double a, double b) { return a * b; }},
        {"DivNoNan", [](double a, double b) { return b == 0 ? 0.0 : a / b; }},
    };
    if (const auto binary = kBinary.find(op); binary != kBinary.end()) {
        need(2);
        return combine(*in[0], *in[1], binary->second);
    }
    // An unsupported operation is reported when a run reaches it, not on loading; one that no
    // requested output depends on goes unnoticed.
    throw GraphError("operation not run here: " + op);
}

Shape shapeOf(const Json& dims) {
    Shape shape;
    for (const Json& d : dims) {
        if (!d.is_number_integer()) {  // a float beyond int64 would not convert
            damaged(kGraphFile, "形に整数でない値「" + excerpt(d.dump()) + "」があります");
        }
        shape.push_back(d.get<std::int64_t>());
    }
    return shape;
}

// A weight's values from where it starts in its group's bytes, which it must fit in.
Tensor weightFrom(const Json& weight, const std::string& data, std::size_t offset,
                  const std::string& file) {
    const std::string name = weight.at("name").get<std::string>();
    if (weight.contains("quantization")) {
        damaged(file, "量子化された重み「" + excerpt(name) + "」は読めません");
    }
    const std::string dtype = weight.at("dtype").get<std::string>();
    Shape shape = shapeOf(weight.at("shape"));
    std::size_t count = 0;
    try {
        count = static_cast<std::size_t>(elementsOf(shape));
    } catch (const GraphError& e) {
        // The caught message does not say where the shape came from, so the file and the weight
        // are added.
        damaged(file, "重み「" + excerpt(name) + "」の形: " + e.what());
    }
    // Both readable types take 4 bytes per element. The subtraction does not wrap, because the
    // offset starts at 0 and moves only past weights that passed this check. With 100 bytes,
    // offset 80 and shape {2, 3}, the 24 bytes needed exceed the 20 left.
    if (4 * count > data.size() - offset) {
        damaged(file, "重み「" + excerpt(name) + "」の途中で終わっています");
    }
    const char* from = data.data() + offset;
    if (dtype == "float32") {
        std::vector<float> values(count);
        // Copied as bytes because a string's buffer promises no alignment for floats. The values
        // are taken in the byte order of the machine.
        std::copy_n(from, 4 * count, reinterpret_cast<char*>(values.data()));
        return Tensor::ofFloats(std::move(shape), std::move(values));
    }
    if (dtype == "int32") {
        std::vector<std::int32_t> values(count);
        std::copy_n(from, 4 * count, reinterpret_cast<char*>(values.data()));
        // Read at their stored 32 bits, then widened to the 64-bit integers a tensor holds.
        return Tensor::ofInts(std::move(shape), {values.begin(), values.end()});
    }
    damaged(file, "重み「" + excerpt(name) + "」の型「" + excerpt(dtype) + "」は読めません");
}

// The part of a message from nlohmann::json after its "[json.exception.…] " tag.
std::string jsonReason(const Json::exception& e) {
    const std::string_view text = e.what();
    const auto tag = text.find("] ");
    // For example, "[json.exception.out_of_range.403] key 'node' not found" becomes "key 'node'
    // not found"; a message without the tag is kept from its start.
    return excerpt(tag == std::string_view::npos ? text : text.substr(tag + 2), 60);
}

}  // namespace

TfjsGraphModel::TfjsGraphModel(const std::string& folder,
                               const std::optional<FileDigests>& pinned) {
    Json model;
    try {
        model = Json::parse(readModelFile(std::filesystem::path(folder) / kGraphFile, kGraphFile,
                                          kMaxGraphBytes, pinned));
        const Json& graph = model.at("modelTopology").at("node");
        if (graph.size() > kMaxNodes) {
            damaged(kGraphFile, "ノードが多すぎます（" + std::to_string(kMaxNodes) + " 個まで）");
        }
        for (const Json& node : graph) {
            auto parsed = std::make_unique<GraphNode>();
            parsed->op = node.at("op").get<std::string>();
            for (const Json& input : node.value("input", Json::array())) {
                const std::string name = input.get<std::string>();
                if (!name.empty() && name[0] != '^') {  // control dependencies carry no data
                    parsed->inputs.push_back(producerOf(name));
                }
            }
            // Kept in a variable because items() only refers to the object it walks; before C++23
            // a temporary in the loop head would be gone by the first step.
            const Json attributes = node.value("attr", Json::object());
            for (const auto& [name, value] : attributes.items()) {
                parsed->attributes[name] = attributeFrom(value);
            }
            // Inputs refer to nodes by this key; of two nodes with the same name, the later one
            // stays.
            nodes_[node.at("name").get<std::string>()] = std::move(parsed);
        }
        std::size_t weightBytes = 0;
        for (const Json& group : model.at("weightsManifest")) {
            // The shards of a group form one run of bytes, joined in listed order before anything
            // is cut out, so a weight may begin in one shard and end in the next. `file` is left
            // at the last shard, which is the one that errors about weights name.
            std::string data;
            std::string file;
            for (const Json& path : group.at("paths")) {
                file = path.get<std::string>();
                const std::string bytes = readModelFile(confinedPath(folder, file), file,
                                                        kMaxWeightBytes - weightBytes, pinned);
                weightBytes += bytes.size();
                data += bytes;
            }
            std::size_t offset = 0;
            // Weights lie back to back in the order of this list, which alone decides where each
            // starts: shapes {2, 3} and {4} start at bytes 0 and 24 and end at 40. Reordering or
            // skipping one would shift all that follow.
            for (const Json& weight : group.at("weights")) {
                Tensor tensor = weightFrom(weight, data, offset, file);
                offset += 4 * static_cast<std::size_t>(tensor.size());
                weights_[weight.at("name").get<std::string>()] = std::move(tensor);
            }
        }
    } catch (const Json::parse_error& e) {
        // parse_error derives from Json::exception, so its handler must come first for the byte
        // position to be reported.
        damaged(kGraphFile, "JSON として読めません（" + std::to_string(e.byte) + " バイト目）");
    } catch (const Json::exception& e) {
        damaged(kGraphFile, "項目がないか、値の型が違います（" + jsonReason(e) + "）");
    }
    // Waits until all nodes and weights are in, since a node may read one listed after it. run()
    // relies on this when it fetches a Const by at() and follows inputs. Cycles are left for run()
    // to find.
    for (const auto& [name, node] : nodes_) {
        if (node->op == "Const" && !weights_.contains(name)) {
            damaged(kGraphFile, "「" + excerpt(name) + "」の重みがありません");
        }
        for (const std::string& input : node->inputs) {
            if (!nodes_.contains(input)) {
                damaged(kGraphFile, "ないノード「" + excerpt(input) + "」を読んでいます");
            }
        }
    }
}

TfjsGraphModel::~TfjsGraphModel() = default;

std::vector<Tensor> TfjsGraphModel::run(const std::map<std::string, Tensor>& inputs,
                                        const std::vector<std::string>& outputs) const {
    // The nodes the outputs need, producers first, and how many readers each has among them,
    // so that a tensor is let go as soon as its last reader has run.
    std::vector<std::string> order;
    std::map<std::string, int> state;  // 1: being visited, 2: placed
    std::map<std::string, int> readers;
    // A std::function so that it can call itself. The recursion is as deep as the longest chain of
    // inputs, which kMaxNodes bounds.
    const std::function<void(const std::string&)> visit = [&](const std::string& name) {
        int& seen = state[name];
        if (seen == 2) {
            return;
        }
        // Reaching a node whose own inputs are still being visited means that it depends on
        // itself: with a reading b and b reading a, the second visit of a finds 1.
        if (seen == 1) {
            throw GraphError("the graph has a cycle through " + name);
        }
        seen = 1;
        const auto node = nodes_.find(name);
        if (node == nodes_.end()) {
            // Only a name from `outputs` can end here, as the constructor has checked the inputs
            // of every node.
            throw GraphError("no node " + name);
        }
        for (const std::string& input : node->second->inputs) {
            visit(input);
            // Counts reads, not nodes: it also runs when visit() returned early for a placed node,
            // and a node that takes the same input twice adds two.
            ++readers[input];
        }
        state[name] = 2;
        order.push_back(name);
    };
    for (const std::string& output : outputs) {
        visit(output);
        // The caller counts as one more reader, so an output's count stays above zero and its
        // tensor is still there at the end, even when other nodes read it too.
        ++readers[output];
    }
    std::map<std::string, Tensor> values;
    for (const std::string& name : order) {
        const GraphNode& node = *nodes_.at(name);
        if (node.op == "Const") {
            // A copy, so that erasing it after its last reader leaves weights_ whole for the next
            // run.
            values[name] = weights_.at(name);
            continue;
        }
        if (node.op == "Placeholder") {
            // Looked up only for placeholders the outputs depend on; other entries of `inputs` are
            // ignored.
            const auto input = inputs.find(name);
            if (input == inputs.end()) {
                throw GraphError("no input for " + name);
            }
            values[name] = input->second;
            continue;
        }
        // Pointers into `values`, good for this step only: the inputs are erased below, after
        // evaluate() has returned. Each is present because producers come first in `order` and
        // this node's own read is still counted.
        std::vector<const Tensor*> in;
        for (const std::string& input : node.inputs) {
            in.push_back(&values.at(input));
        }
        values[name] = evaluate(node, in);
        for (const std::string& input : node.inputs) {
            // Mirrors the counting in visit(), one step per appearance. If b and c both read a,
            // its count is 2: it stays after b and goes after c.
            if (--readers[input] == 0) {
                values.erase(input);
            }
        }
    }
    std::vector<Tensor> result;
    result.reserve(outputs.size());
    for (const std::string& output : outputs) {
        // Copied rather than moved, since `outputs` may name the same node twice.
        result.push_back(values.at(output));
    }
    return result;
}

}  // namespace kavrel::graph
