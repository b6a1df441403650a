#pragma once
// The browser process's line to the main frame window: the requests of the
// pages' scripting interface, sent synchronously.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/sing_template_class.h"
#include "platform/window_types.h"

namespace Lumoba::App {

class Core_ClientCall : public SingTemplateClass<Core_ClientCall> {
  public:
    // How requests leave the process; the default is the platform message bus.
    struct Transport {
        std::function<Platform::LRESULT(Platform::HWND, Platform::WPARAM, std::uint64_t,
                                        const void*, std::size_t)>
            sendCopyData;
        std::function<Platform::LRESULT(Platform::HWND, Platform::UINT, Platform::WPARAM,
                                        Platform::LPARAM)>
            sendMessage;
    };
    static constexpr std::size_t kFavouriteFieldBytes = 2048;
    using FavouriteRecord = std::array<char, 2 * kFavouriteFieldBytes>;

    Core_ClientCall();
    void SetTransport(Transport transport);

    // Copy-data requests with a text payload (dwData 0, cbData the text's length
    // without terminator). Each returns the frame's reply, 0 when not sent.
    Platform::LRESULT CallSelf(std::string_view text);           // 1027
    Platform::LRESULT CallLocalDBSyncer(std::string_view text);  // 1028
    Platform::LRESULT OpenGame(std::string_view text);           // 1044
    Platform::LRESULT LoginInSuccess(std::string_view text);     // 1045
    Platform::LRESULT LoginInError(std::string_view text);       // 1046
    Platform::LRESULT LoginOut(std::string_view text);           // 1047
    Platform::LRESULT CallTab(std::string_view text);            // 1051
    Platform::LRESULT CallSaveSet(std::string_view text);        // 1053
    // Any of the codes above; 0 without sending for another code.
    Platform::LRESULT SendBridgeText(Platform::WPARAM code, std::string_view text);

    // Requests without arguments: message 0x4E8 with the command as wParam.
    Platform::LRESULT UpdateAvatar();  // 0x418
    Platform::LRESULT LogOut();        // 0x41A
    Platform::LRESULT OpenSettings();  // 0x41C
    Platform::LRESULT WipeCache();     // 0x41F
    // One of the four commands above; 0 without sending for another value.
    Platform::LRESULT SendBridgeCommand(Platform::WPARAM command);

    // Copy-data 1026: a favourite was added.
    Platform::LRESULT AddFavorite(std::string_view url, std::string_view title);
    // The 4096-byte record: URL and title, each cut to 2047 bytes (at a character
    // boundary) in a zero-padded 2048-byte field.
    static FavouriteRecord MakeFavouriteRecord(std::string_view url, std::string_view title);

    // The main frame window; 0 until the bridge of the process sets it.
    Platform::HWND frameWindow = 0;

  private:
    Transport transport_;
};

}  // namespace Lumoba::App
