#pragma once
// A compact JSON object whose members keep the order they were added in (the
// settings page and the tab processes read some replies in a fixed member order,
// which Json::Value, ordered by name, cannot keep). Values are serialised by jsoncpp.
#include <json/value.h>

#include <string>
#include <string_view>

namespace Lumoba::Utils {

class OrderedJsonObject {
  public:
    OrderedJsonObject& Add(std::string_view name, const Json::Value& value);
    OrderedJsonObject& Add(std::string_view name, const OrderedJsonObject& object);
    // Adds already serialised JSON text as the member's value.
    OrderedJsonObject& AddRaw(std::string_view name, std::string_view json);

    std::string Text() const { return "{" + members_ + "}"; }

    // Compact serialisation of a single value.
    static std::string Serialise(const Json::Value& value);

  private:
    std::string members_;
};

}  // namespace Lumoba::Utils
