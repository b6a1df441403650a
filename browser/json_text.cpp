/*
 * Wraps jsoncpp so that copy-data payloads are either parsed into one Json::Value or refused, and
 * written back as a single compact UTF-8 line.
 */
#include "browser/json_text.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace Lumoba::Web {

std::optional<Json::Value> ParseJson(std::string_view text) {
    Json::CharReaderBuilder builder;
    // Nesting deeper than 64 levels is refused, trailing text after the value fails the parse, and
    // duplicate keys are accepted.
    builder["stackLimit"] = 64;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return value;
}

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

}  // namespace Lumoba::Web
