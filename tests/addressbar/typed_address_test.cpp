#include "addressbar/typed_address.h"

#include <gtest/gtest.h>

namespace Lumoba::AddressBar {
namespace {

// Search prefix handed to ResolveTypedAddress. Every search expectation is this string plus the
// escaped keyword, so "hello world" must give the prefix followed by hello%20world.
constexpr std::string_view kSearch = "http://127.0.0.1:18080/s?wd=";

TEST(TypedAddressTest, OpensAddressesAndSearchesEverythingElse) {
    struct Case {
        std::string typed;
        std::string opened;
    };
    const std::vector<Case> cases = {
        // Addresses with a scheme and the program's own stay as they are.
        {"http://example.com/a", "http://example.com/a"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"ftp://files.example.net/", "ftp://files.example.net/"},
        {"lumoba://home", "lumoba://home"},
        {"lumoba://games/s?wd=星海", "lumoba://games/s?wd=星海"},
        {"about:blank", "about:blank"},
        // Without a scheme: http://.
        {"127.0.0.1:8080/games/", "http://127.0.0.1:8080/games/"},
        {"127.0.0.1", "http://127.0.0.1"},
        {"localhost", "http://localhost"},
        {"localhost:3000/x?y=1", "http://localhost:3000/x?y=1"},
        {"example.com", "http://example.com"},
        {"www.example.co.uk/path#frag", "http://www.example.co.uk/path#frag"},
        {"game-server:8080", "http://game-server:8080"},
        {"[::1]:8080/", "http://[::1]:8080/"},
        {"  example.com  ", "http://example.com"},
        // Anything else is a search, with the keyword escaped.
        {"星海航线", std::string(kSearch) + "%E6%98%9F%E6%B5%B7%E8%88%AA%E7%BA%BF"},
        {"hello world", std::string(kSearch) + "hello%20world"},
        {"a&b=c#d", std::string(kSearch) + "a%26b%3Dc%23d"},
        {"example.com is down", std::string(kSearch) + "example.com%20is%20down"},
        {"1.5", std::string(kSearch) + "1.5"},
        {"256.1.1.1", std::string(kSearch) + "256.1.1.1"},
        {"host:99999", std::string(kSearch) + "host%3A99999"},
        {"word", std::string(kSearch) + "word"},
        {"file.txt.", std::string(kSearch) + "file.txt."},
        {"", ""},
        {"   ", ""},
    };
    // All cases share one test, so streaming c.typed into the failure message names the case that
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveTypedAddress(c.typed, kSearch), c.opened) << c.typed;
}

}  // namespace
}  // namespace Lumoba::AddressBar
