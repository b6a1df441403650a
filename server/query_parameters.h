#pragma once
// The parameters of a router query ("a=1&b=2"), in the order they arrived. Decoding is
// strict: a broken "%" escape or a piece without a name makes the whole query malformed.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Lumoba::Server {

class QueryParameters {
  public:
    // Bounds that keep a hostile query from costing more than a normal one.
    static constexpr std::size_t kMaxQueryBytes = 64 * 1024;
    static constexpr std::size_t kMaxParameters = 256;

    // "+" is a space, "%XX" a byte; empty pieces ("a=1&&b=2", a trailing "&") are skipped.
    static std::optional<QueryParameters> Parse(std::string_view rawQuery);

    // The first value given for `name` (later repetitions are ignored, as the signer does).
    const std::string* First(std::string_view name) const;

    // name -> first value, the map the signature is computed over.
    std::map<std::string, std::string> SigningMap() const;

    const std::vector<std::pair<std::string, std::string>>& Entries() const { return m_entries; }

  private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

}  // namespace Lumoba::Server
