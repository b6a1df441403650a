// A container owns its children: they go with it, with Remove and RemoveAll,
// and leave it alive only through Take or Detach. A control that already has a
// parent is never taken over (or destroyed) by another container.
#include "ui/container.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace Lumoba::UI;

namespace {

// Records its destruction by name.
class Probe : public Control {
  public:
    Probe(std::string name, std::set<std::string>& gone) : gone_(gone) { SetName(std::move(name)); }
    ~Probe() override { gone_.insert(GetName()); }

  private:
    std::set<std::string>& gone_;
};

}  // namespace

TEST(ContainerTest, ChildrenAreOwnedAndDestroyedExactlyWhenTheyLeave) {
    std::set<std::string> gone;
    auto box = std::make_unique<Container>();
    ASSERT_TRUE(box->Add(std::make_unique<Probe>("a", gone)));
    ASSERT_TRUE(box->Add(new Probe("b", gone)));
    ASSERT_TRUE(box->AddAt(std::make_unique<Probe>("c", gone), 0));
    ASSERT_TRUE(box->Add(std::make_unique<Probe>("d", gone)));
    ASSERT_EQ(box->GetCount(), 4);
    EXPECT_EQ(box->GetItemAt(0)->GetName(), "c");
    EXPECT_EQ(box->GetItemAt(3)->GetParent(), box.get());

    Control* b = box->GetItemAt(2);
    EXPECT_TRUE(box->Remove(b));
    EXPECT_EQ(gone, (std::set<std::string>{"b"}));
    EXPECT_FALSE(box->Remove(b));  // not a child any more

    std::unique_ptr<Control> a = box->Take(box->GetItemAt(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(box->GetItemIndex(a.get()), -1);
    EXPECT_EQ(gone.count("a"), 0u);  // alive with its new owner

    // Moving a child between containers keeps it alive.
    Container other;
    Control* d = box->Detach(box->GetItemAt(1));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(other.Add(d));
    EXPECT_EQ(d->GetParent(), &other);

    box.reset();
    EXPECT_EQ(gone, (std::set<std::string>{"b", "c"}));
    a.reset();
    EXPECT_EQ(gone.count("a"), 1u);
    other.RemoveAll();
    EXPECT_EQ(gone.count("d"), 1u);
    EXPECT_EQ(other.GetCount(), 0);
}

TEST(ContainerTest, RefusedAdditionsLeaveOwnershipClear) {
    std::set<std::string> gone;
    Container box;
    Container other;
    ASSERT_TRUE(box.Add(std::make_unique<Probe>("kept", gone)));
    Control* kept = box.GetItemAt(0);

    struct Case {
        const char* what;
        std::function<bool()> add;
        const char* destroyed;  // the control the refusal destroys, or nullptr
    };
    Probe* byPointer = nullptr;
    const Case cases[] = {
        {"nothing", [&] { return box.Add(std::unique_ptr<Control>()); }, nullptr},
        {"a null pointer", [&] { return box.Add(static_cast<Control*>(nullptr)); }, nullptr},
        {"a child again", [&] { return box.Add(kept); }, nullptr},
        {"another container's child", [&] { return other.Add(kept); }, nullptr},
        {"another container's child, as an owner",
         [&] { return other.Add(std::unique_ptr<Control>(kept)); }, nullptr},
        {"past the end, as an owner",
         [&] { return box.AddAt(std::make_unique<Probe>("late", gone), 5); }, "late"},
        {"before the start, by pointer",
         [&] {
             byPointer = new Probe("early", gone);
             return box.AddAt(byPointer, -1);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        gone.clear();
        EXPECT_FALSE(c.add()) << c.what;
        EXPECT_EQ(gone, c.destroyed ? std::set<std::string>{c.destroyed} : std::set<std::string>{})
            << c.what;
        EXPECT_EQ(box.GetCount(), 1) << c.what;
        EXPECT_EQ(kept->GetParent(), &box) << c.what;
        EXPECT_EQ(other.GetCount(), 0) << c.what;
    }
    // A control refused by pointer is still the caller's.
    ASSERT_NE(byPointer, nullptr);
    EXPECT_EQ(byPointer->GetParent(), nullptr);
    std::unique_ptr<Probe> caller(byPointer);
}

TEST(ContainerTest, AddedChildrenFollowTheContainersVisibility) {
    Container outer;
    auto* inner = new Container;
    ASSERT_TRUE(outer.Add(inner));
    auto* shown = new Control;
    ASSERT_TRUE(inner->Add(shown));
    outer.SetVisible(false);
    auto* added = new Control;
    auto* hiddenOwn = new Control;
    hiddenOwn->SetVisible(false);
    ASSERT_TRUE(inner->AddAt(added, 0));
    ASSERT_TRUE(inner->Add(hiddenOwn));
    EXPECT_FALSE(added->IsVisible());  // in a hidden container
    EXPECT_TRUE(added->IsOwnVisible());
    EXPECT_FALSE(shown->IsVisible());
    outer.SetVisible(true);
    EXPECT_TRUE(added->IsVisible());
    EXPECT_TRUE(shown->IsVisible());
    EXPECT_FALSE(hiddenOwn->IsVisible());  // its own state is kept
}
