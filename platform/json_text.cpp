/*
 * Wraps jsoncpp so that reading enforces limits on size and nesting and reports any failure as an
 * empty result with a reason. Writing produces compact UTF-8 text.
 */
#include "platform/json_text.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

namespace Lumoba::Platform {

std::optional<Json::Value> ParseJson(std::string_view text, const JsonLimits& limits,
                                     std::string* error) {
    std::string errors;
    // The size check comes first, so oversized text is refused without being parsed.
    if (text.size() > limits.maxBytes) {
        errors = "JSON text of " + std::to_string(text.size()) + " bytes is longer than " +
                 std::to_string(limits.maxBytes);
    } else {
        Json::CharReaderBuilder builder;
        // Comments are still accepted; they are only not kept with the values.
        builder["collectComments"] = false;
        builder["stackLimit"] = limits.maxDepth;
        builder["failIfExtra"] = true;
        builder["rejectDupKeys"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        // jsoncpp reports nesting beyond the stack limit by throwing.
        try {
            if (reader->parse(text.data(), text.data() + text.size(), &value, &errors))
                return value;
        } catch (const std::exception& e) {
            errors = e.what();
        }
    }
    // `error` gets the reason on either failure path and is left untouched on success.
    if (error) *error = errors;
    return std::nullopt;
}

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

}  // namespace Lumoba::Platform
