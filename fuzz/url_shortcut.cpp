// Internet shortcut files (.url) of the favourites folder, and the names and
// files made for new favourites from page titles.
#include <algorithm>

#include "accounts/internet_shortcut.h"
#include "fuzz/support/fuzz_support.h"

using namespace Lumoba;

namespace {

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// What the header promises of every name made from a title.
void CheckName(const std::string& name) {
    Fuzz::Require(!name.empty() && name.size() <= Accounts::kMaxFavoriteNameBytes,
                  "a favourite's name is not empty and within its length");
    Fuzz::Require(Fuzz::IsUtf8(name), "a favourite's name is UTF-8");
    Fuzz::Require(name.find('/') == std::string::npos && !HasControlCharacter(name),
                  "a favourite's name has no slash or control character");
    Fuzz::Require(name.front() != '.' && name.front() != ' ' && name.back() != ' ',
                  "a favourite's name has no leading dot or surrounding blank");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = Fuzz::AsText(data, size);
    switch (Fuzz::TakeChoice(input, 4)) {
        case 0:
        case 1: {
            // The text of a shortcut file.
            const auto url = Accounts::ParseShortcutUrl(input);
            if (!url) break;
            Fuzz::Require(
                !url->empty() && url->size() <= Accounts::kMaxShortcutUrlBytes &&
                    !HasControlCharacter(*url),
                "a shortcut's address is non-empty, bounded and has no control character");
            Fuzz::Require(Accounts::ParseShortcutUrl(Accounts::ShortcutText(*url)) == url,
                          "a shortcut written for an address reads back as that address");
            break;
        }
        case 2: {
            // A page title: the names of a favourite and of a group folder.
            CheckName(Accounts::FavoriteFileName(input));
            const std::string folder = Accounts::FavoriteGroupFolderName(input);
            CheckName(folder);
            Fuzz::Require(folder.find('.') == std::string::npos,
                          "a group folder's name has no dot");
            break;
        }
        case 3: {
            // A favourite added from a page: title, a line break, address. What is
            // written is read back as the same address.
            const auto cut = input.find('\n');
            const std::string_view title = input.substr(0, cut);
            const std::string_view url = cut == std::string_view::npos ? "" : input.substr(cut + 1);
            const auto folder = Fuzz::FreshFolder() / "favorites";
            const auto file = Accounts::WriteFavoriteShortcut(folder, title, url);
            if (!file) break;
            Fuzz::Require(file->parent_path() == folder, "a new shortcut lands in its folder");
            const auto back = Accounts::ReadShortcutFile(*file);
            Fuzz::Require(back.has_value(), "a written shortcut can be read");
            Fuzz::Require(
                back->find_first_not_of(" \t\r") == 0 && url.find(*back) != std::string::npos,
                "a written shortcut reads back as its address");
            break;
        }
    }
    return 0;
}
