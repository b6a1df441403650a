#pragma once
// What the text typed into the address bar opens: an address with a scheme (and
// the program's own "lumoba:" addresses) as it is; an address without one (a
// dotted host, "localhost", an IP address or host:port, with or without a path)
// as http://; any other text as a web search with the search engine's query
// address.
#include <string>
#include <string_view>

namespace Lumoba::AddressBar {

// `searchQuery` ends with the query key ("...?wd="); the text is appended
// percent-encoded as UTF-8. Surrounding white space is dropped; an empty text
// gives an empty address.
std::string ResolveTypedAddress(std::string_view typed, std::string_view searchQuery);

// The search address for a keyword: `searchQuery` + the keyword percent-encoded.
std::string SearchAddress(std::string_view keyword, std::string_view searchQuery);

}  // namespace Lumoba::AddressBar
