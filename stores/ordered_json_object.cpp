/*
 * Builds the object text step by step in members_, so members keep the order of the Add calls;
 * Text only wraps them in braces.
 */
#include "stores/ordered_json_object.h"

#include <json/writer.h>

namespace Lumoba::Utils {

std::string OrderedJsonObject::Serialise(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

OrderedJsonObject& OrderedJsonObject::AddRaw(std::string_view name, std::string_view json) {
    // Example: Add("a", 1) then Add("b", true) gives {"a":1,"b":true}; the name goes through
    // Serialise, so jsoncpp quotes and escapes it.
    if (!members_.empty()) members_ += ',';
    members_ += Serialise(Json::Value(std::string(name)));
    members_ += ':';
    members_ += json;
    return *this;
}

OrderedJsonObject& OrderedJsonObject::Add(std::string_view name, const Json::Value& value) {
    return AddRaw(name, Serialise(value));
}

OrderedJsonObject& OrderedJsonObject::Add(std::string_view name, const OrderedJsonObject& object) {
    return AddRaw(name, object.Text());
}

}  // namespace Lumoba::Utils
