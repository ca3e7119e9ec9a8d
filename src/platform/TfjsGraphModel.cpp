#include "TfjsGraphModel.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "GraphOps.h"

namespace kavrel::graph {

// An attribute of an operation in whichever of its forms model.json gives.
struct Attribute {
    std::optional<std::int64_t> integer;
    std::vector<std::int64_t> integers;
    std::string text;  // base64, as stored
    std::vector<std::string> texts;
    bool flag = false;
};

// One operation of the graph, with the attributes it was given.
struct GraphNode {
    std::string op;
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

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw GraphError("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A node's input by the name of the node that makes it ("name:0" is the first output).
std::string producerOf(std::string input) {
    const auto colon = input.find(':');
    if (colon != std::string::npos) {
        if (input.substr(colon + 1) != "0") {
            throw GraphError("input of a second output: " + input);
        }
        input.resize(colon);
    }
    return input;
}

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
Attribute attributeFrom(const Json& value) {
    Attribute attribute;
    if (value.contains("i")) {
        attribute.integer = std::stoll(value.at("i").get<std::string>());
    }
    attribute.text = value.value("s", std::string());
    attribute.flag = value.value("b", false);
    if (value.contains("list")) {
        const Json& list = value.at("list");
        for (const Json& i : list.value("i", Json::array())) {
            attribute.integers.push_back(std::stoll(i.get<std::string>()));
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
    if (strides.size() != 4 || strides[0] != 1 || strides[3] != 1 ||
        std::any_of(dilations.begin(), dilations.end(), [](std::int64_t d) { return d != 1; }) ||
        (padding != kSame && padding != kValid) || (!format.empty() && format != kNhwc)) {
        throw GraphError(node.op + ": unsupported strides, dilations, padding or layout");
    }
    const Tensor* bias = nullptr;
    bool relu = false;
    if (fused) {
        const std::vector<std::string> ops = stringList(node, "fused_ops");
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
    const auto need = [&](std::size_t count) {
        if (in.size() < count) {
            throw GraphError(node.op + ": missing inputs");
        }
    };
    const std::string& op = node.op;
    if (op == "Identity") {
        need(1);
        return *in[0];
    }
    if (op == "Shape") {
        need(1);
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
        return concat({in.begin(), in.end() - 1}, scalarOf(*in.back()));
    }
    if (op == "Pack") {
        need(1);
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
    throw GraphError("operation not run here: " + op);
}

Shape shapeOf(const Json& dims) {
    Shape shape;
    for (const Json& d : dims) {
        shape.push_back(d.get<std::int64_t>());
    }
    return shape;
}

}  // namespace

TfjsGraphModel::TfjsGraphModel(const std::string& folder) {
    Json model;
    try {
        model = Json::parse(readFile(folder + "/model.json"));
        for (const Json& node : model.at("modelTopology").at("node")) {
            auto parsed = std::make_unique<GraphNode>();
            parsed->op = node.at("op").get<std::string>();
            for (const Json& input : node.value("input", Json::array())) {
                const std::string name = input.get<std::string>();
                if (!name.empty() && name[0] != '^') {  // control dependencies carry no data
                    parsed->inputs.push_back(producerOf(name));
                }
            }
            const Json attributes = node.value("attr", Json::object());
            for (const auto& [name, value] : attributes.items()) {
                parsed->attributes[name] = attributeFrom(value);
            }
            nodes_[node.at("name").get<std::string>()] = std::move(parsed);
        }
        for (const Json& group : model.at("weightsManifest")) {
            std::string data;
            for (const Json& path : group.at("paths")) {
                data += readFile(folder + "/" + path.get<std::string>());
            }
            std::size_t offset = 0;
            for (const Json& weight : group.at("weights")) {
                if (weight.contains("quantization")) {
                    throw GraphError("quantized weights are not read here");
                }
                const std::string dtype = weight.at("dtype").get<std::string>();
                Shape shape = shapeOf(weight.at("shape"));
                const auto count = static_cast<std::size_t>(elementsOf(shape));
                if (offset + 4 * count > data.size()) {
                    throw GraphError("weights end before " + weight.at("name").get<std::string>());
                }
                Tensor tensor;
                if (dtype == "float32") {
                    std::vector<float> values(count);
                    std::memcpy(values.data(), data.data() + offset, 4 * count);
                    tensor = Tensor::ofFloats(std::move(shape), std::move(values));
                } else if (dtype == "int32") {
                    std::vector<std::int32_t> values(count);
                    std::memcpy(values.data(), data.data() + offset, 4 * count);
                    tensor = Tensor::ofInts(std::move(shape), {values.begin(), values.end()});
                } else {
                    throw GraphError("weights of type " + dtype + " are not read here");
                }
                offset += 4 * count;
                weights_[weight.at("name").get<std::string>()] = std::move(tensor);
            }
        }
    } catch (const Json::exception& e) {
        throw GraphError(folder + "/model.json: " + e.what());
    } catch (const std::logic_error& e) {  // an integer attribute that is not one
        throw GraphError(folder + "/model.json: " + e.what());
    }
    for (const auto& [name, node] : nodes_) {
        if (node->op == "Const" && !weights_.contains(name)) {
            throw GraphError("no weights for " + name);
        }
        for (const std::string& input : node->inputs) {
            if (!nodes_.contains(input)) {
                throw GraphError("a node reads the missing node " + input);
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
    const std::function<void(const std::string&)> visit = [&](const std::string& name) {
        int& seen = state[name];
        if (seen == 2) {
            return;
        }
        if (seen == 1) {
            throw GraphError("the graph has a cycle through " + name);
        }
        seen = 1;
        const auto node = nodes_.find(name);
        if (node == nodes_.end()) {
            throw GraphError("no node " + name);
        }
        for (const std::string& input : node->second->inputs) {
            visit(input);
            ++readers[input];
        }
        state[name] = 2;
        order.push_back(name);
    };
    for (const std::string& output : outputs) {
        visit(output);
        ++readers[output];
    }
    std::map<std::string, Tensor> values;
    for (const std::string& name : order) {
        const GraphNode& node = *nodes_.at(name);
        if (node.op == "Const") {
            values[name] = weights_.at(name);
            continue;
        }
        if (node.op == "Placeholder") {
            const auto input = inputs.find(name);
            if (input == inputs.end()) {
                throw GraphError("no input for " + name);
            }
            values[name] = input->second;
            continue;
        }
        std::vector<const Tensor*> in;
        for (const std::string& input : node.inputs) {
            in.push_back(&values.at(input));
        }
        values[name] = evaluate(node, in);
        for (const std::string& input : node.inputs) {
            if (--readers[input] == 0) {
                values.erase(input);
            }
        }
    }
    std::vector<Tensor> result;
    result.reserve(outputs.size());
    for (const std::string& output : outputs) {
        result.push_back(values.at(output));
    }
    return result;
}

}  // namespace kavrel::graph
