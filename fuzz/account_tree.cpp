// The account tree: accounts.xml as found at start, and the change requests other
// processes send (copy-data with an operation, a tag and JSON). The list the view
// is told of matches the model's, and the local copy the model writes reads back
// as the same tree.
#include <glib.h>

#include <algorithm>
#include <vector>

#include "accounts/account_model.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/protocol.h"

using namespace Lumoba;
using Accounts::AccountEntry;

namespace {

// Mirrors the display list from the view's notifications alone.
class MirrorView : public Accounts::IAccountListView {
  public:
    std::vector<int> tags;

    void Cleared() override { tags.clear(); }
    void Inserted(std::size_t position, const AccountEntry& entry) override {
        Fuzz::Require(position <= tags.size(), "an entry is inserted within the list");
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(position), entry.tag);
    }
    void Removed(int tag) override { tags.erase(Find(tag)); }
    void Moved(int tag, std::size_t position) override {
        tags.erase(Find(tag));
        Fuzz::Require(position <= tags.size(), "an entry moves within the list");
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(position), tag);
    }
    void Refreshed(const AccountEntry& entry) override { Find(entry.tag); }

  private:
    std::vector<int>::iterator Find(int tag) {
        auto it = std::find(tags.begin(), tags.end(), tag);
        Fuzz::Require(it != tags.end(), "the view is told only of entries it has");
        return it;
    }
};

void CheckView(const Accounts::AccountModel& model, const MirrorView& view) {
    std::vector<int> tags;
    for (const AccountEntry& e : model.Entries()) tags.push_back(e.tag);
    Fuzz::Require(tags == view.tags, "the view shows the model's list");
}

// The local copy the model wrote, read by the next start, is the same tree.
void CheckLocalCopy(const Accounts::AccountModel& model) {
    Accounts::AccountModel next(model.File());
    next.LoadAccountList();
    Fuzz::Require(next.Tree() == model.Tree(), "the local copy reads back as the same tree");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = Fuzz::AsText(data, size);
    const unsigned choice = Fuzz::TakeChoice(input, 2);
    const auto file = Fuzz::FreshFolder() / Accounts::kAccountsFileName;
    MirrorView view;
    Accounts::AccountModel model(file, &view);
    if (choice == 0) {
        // The file as found at start.
        Fuzz::WriteBytes(file, input);
        model.LoadAccountList();
        CheckView(model, view);
        CheckLocalCopy(model);
        return 0;
    }
    // Change requests, one a line: an operation byte, a tag byte, the JSON text.
    model.LoadAccountList();
    bool changed = false;
    while (!input.empty()) {
        const auto end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
        if (line.size() < 2) continue;
        const int operation =
            Protocol::kAccountOpAddGroup + static_cast<unsigned char>(line[0]) % 8;
        const int tag = static_cast<unsigned char>(line[1]) % 16;
        const std::uint64_t dwData =
            (static_cast<std::uint64_t>(tag) << 8) | static_cast<std::uint64_t>(operation);
        changed = model.Apply(dwData, line.substr(2)) || changed;
        CheckView(model, view);
    }
    if (changed) CheckLocalCopy(model);
    return 0;
}
