#pragma once
// The add-to-favourites prompt (layout "dlg_add_favorite.xml"): the page's
// address, its name in "fav_name" (the page's title to start with) and the
// group it goes into in "fav_group" (the favorites page's groups, the first one
// chosen). OK (or Enter in the name) with a name that is not blank closes with
// 1 and leaves the choice in Result(); Cancel and the close button close with 2.
// The prompt writes nothing itself.
//
//   CAddFavorite dlg(mainGtkWindow, title, url, groupTitles);
//   dlg.CenterWindow();
//   if (dlg.ShowModal() == 1) Write(dlg.Result().name, dlg.Result().group);
#include <string>
#include <vector>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

struct FavoriteChoice {
    std::string name;
    int group = 0;  // index into the groups the prompt was given
};

class CAddFavorite : public UI::WindowImplBase {
  public:
    static constexpr int kConfirmed = 1;

    // Creates the window (hidden). Throws LayoutError.
    CAddFavorite(GtkWindow* owner, std::string title, std::string url,
                 std::vector<std::string> groups);

    std::string GetWindowClassName() const override { return "AddFavorite"; }
    std::string GetSkinFile() const override { return "dlg_add_favorite.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    const FavoriteChoice& Result() const { return result_; }

  private:
    void Confirm();

    std::string title_;
    std::string url_;
    std::vector<std::string> groups_;
    FavoriteChoice result_;
};

}  // namespace Lumoba::Dialog
