#include "dialogs/mouse_script.h"

#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "platform/atomic_file.h"
#include "stores/markup_scan.h"

namespace Lumoba::Dialog {

namespace pt = boost::property_tree;

namespace {

std::int32_t Field(const pt::ptree& item, const char* name);

}  // namespace

std::int32_t ReadLeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

namespace {

std::int32_t Field(const pt::ptree& item, const char* name) {
    auto child = item.get_child_optional(name);
    return child ? ReadLeadingNumber(child->data()) : 0;
}

}  // namespace

std::filesystem::path MouseScriptFolder(const std::filesystem::path& dataFolder) {
    return dataFolder / "MouseRecoardCache";
}

std::string MouseScriptName(const std::tm& t) {
    std::ostringstream name;
    name << "lumoba_" << t.tm_year + 1900 << '_' << t.tm_mon + 1 << '_' << t.tm_mday << '_'
         << t.tm_hour << '_' << t.tm_min << '_' << t.tm_sec;
    return name.str();
}

std::string WriteMouseScript(const std::vector<MousePoint>& points) {
    if (points.empty()) return "<MouseInfo/>\r\n";
    std::string out = "<MouseInfo>\r\n";
    auto line = [&out](const char* tag, std::int32_t value) {
        out += std::string("<") + tag + ">" + std::to_string(value) + "</" + tag + ">\r\n";
    };
    for (const auto& p : points) {
        out += "<PointItem>\r\n";
        line("_X", p.x);
        line("_Y", p.y);
        line("_eType", p.type);
        line("_Time", p.delayMs);
        out += "</PointItem>\r\n";
    }
    out += "</MouseInfo>\r\n";
    return out;
}

std::vector<MousePoint> ParseMouseScript(std::string_view text) {
    std::vector<MousePoint> points;
    // A script nests three deep; the scan refuses deeper text before the recursive reader.
    if (Utils::ScanMarkup(text).maxDepth > Utils::kMaxStoreNesting) return points;
    pt::ptree tree;
    try {
        std::istringstream in{std::string(text)};
        pt::read_xml(in, tree);
    } catch (const pt::ptree_error&) {
        return points;
    }
    auto root = tree.get_child_optional("MouseInfo");
    if (!root) return points;
    for (const auto& [name, item] : *root) {
        if (name != "PointItem") continue;
        points.push_back(
            {Field(item, "_X"), Field(item, "_Y"), Field(item, "_eType"), Field(item, "_Time")});
    }
    return points;
}

bool SaveMouseScript(const std::filesystem::path& file, const std::vector<MousePoint>& points) {
    return Platform::WriteFileAtomically(file, WriteMouseScript(points));
}

std::vector<MousePoint> LoadMouseScript(const std::filesystem::path& file) {
    auto text = Platform::ReadWholeFile(file, kMaxMouseScriptBytes);
    return text ? ParseMouseScript(*text) : std::vector<MousePoint>{};
}

std::vector<std::string> ListMouseScripts(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > kMouseScriptExtension.size() && file.ends_with(kMouseScriptExtension) &&
            entry.is_regular_file(ec)) {
            names.push_back(file.substr(0, file.size() - kMouseScriptExtension.size()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace Lumoba::Dialog
