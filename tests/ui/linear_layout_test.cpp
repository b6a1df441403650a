// The linear layout on both axes: every case is written for a horizontal
// layout and run again on a vertical one with x and y swapped, so the two
// directions cannot drift apart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/horizontal_layout.h"
#include "ui/vertical_layout.h"

using namespace Lumoba::UI;

namespace {

// Every test walks both axes, so each case checks the horizontal and vertical layouts alike.
constexpr Axis kAxes[] = {Axis::Horizontal, Axis::Vertical};

const char* Name(Axis axis) { return axis == Axis::Horizontal ? "horizontal" : "vertical"; }

// Swaps x and y of a rectangle (or of a four-sided amount).
Rect Turn(const Rect& r, Axis axis) {
    // Rect is left, top, right, bottom, so {100, 10, 300, 60} turns into {10, 100, 60, 300}.
    // Padding uses the same four-sided order, so it turns the same way.
    return axis == Axis::Horizontal ? r : Rect{r.top, r.left, r.bottom, r.right};
}
Point TurnPoint(Point p, Axis axis) { return axis == Axis::Horizontal ? p : Point{p.y, p.x}; }

// Returns the common base, so the tests reach each layout only through what both axes share.
std::unique_ptr<LinearLayout> MakeLayout(Axis axis) {
    if (axis == Axis::Horizontal) return std::make_unique<HorizontalLayout>();
    return std::make_unique<VerticalLayout>();
}

// A child in horizontal terms: `along` is its width, `across` its height.
struct Child {
    // An along of 0 sets no fixed length, and the child stretches. The default maxAlong of 9999 is
    // far past the 200-long box, so it never limits a case unless a case sets it.
    int along = 0;
    int minAlong = 0;
    int maxAlong = 9999;
    int across = 0;
    Rect padding{};
    bool hidden = false;
    bool floating = false;
};

// Member-function pointers pick the setter by axis. along goes to width on a horizontal layout and
// to height on a vertical one, and across goes to the other.
void Apply(Control& c, const Child& shape, Axis axis) {
    const bool h = axis == Axis::Horizontal;
    (c.*(h ? &Control::SetFixedWidth : &Control::SetFixedHeight))(shape.along);
    (c.*(h ? &Control::SetMinWidth : &Control::SetMinHeight))(shape.minAlong);
    (c.*(h ? &Control::SetMaxWidth : &Control::SetMaxHeight))(shape.maxAlong);
    (c.*(h ? &Control::SetFixedHeight : &Control::SetFixedWidth))(shape.across);
    c.SetPadding(Turn(shape.padding, axis));
    c.SetVisible(!shape.hidden);
    c.SetFloat(shape.floating);
}

}  // namespace

TEST(LinearLayoutTest, PlacesChildrenAlongEitherAxis) {
    struct Case {
        const char* what;
        int childPadding;
        const char* alongAlign;   // childalign of a horizontal layout
        const char* acrossAlign;  // childvalign of a horizontal layout
        std::vector<Child> children;
        // Rects are relative to the layout's content box. An all-zero Rect marks a child that must
        // never be placed.
        std::vector<Rect> expected;  // in a 200 x 50 content box; {} for never placed
    };
    // Worked sums for a 200 x 50 box. A fixed 50 leaves 150 for two stretchers, so 75 each. A
    // stretcher capped at 30 leaves 170 for the other. A 150 minimum leaves 50, so 25 each for the
    // rest. With padding, the first child spans 5..45 and 2..48; its right padding and the child
    // padding of 10 put the next one at 60. Centring 80 leaves 60 on the left, the far end starts
    // at 120, and a 20 tall child centres at 15 or sits at 30.
    const Case cases[] = {
        {"fixed children keep their length, the others share the rest",
         0,
         "left",
         "top",
         {{.along = 50}, {}, {}},
         {{0, 0, 50, 50}, {50, 0, 125, 50}, {125, 0, 200, 50}}},
        {"a stretching child stops at its maximum and the rest goes on",
         0,
         "left",
         "top",
         {{.maxAlong = 30}, {}},
         {{0, 0, 30, 50}, {30, 0, 200, 50}}},
        {"a stretching child gets at least its minimum",
         0,
         "left",
         "top",
         {{.minAlong = 150}, {}, {}},
         {{0, 0, 150, 50}, {150, 0, 175, 50}, {175, 0, 200, 50}}},
        {"child padding and a child's own padding are kept free",
         10,
         "left",
         "top",
         {{.along = 40, .padding = {5, 2, 5, 2}}, {}},
         {{5, 2, 45, 48}, {60, 0, 200, 50}}},
        {"nothing stretches: centred along the axis",
         0,
         "center",
         "top",
         {{.along = 40}, {.along = 40}},
         {{60, 0, 100, 50}, {100, 0, 140, 50}}},
        {"nothing stretches: at the far end",
         0,
         "right",
         "top",
         {{.along = 40}, {.along = 40}},
         {{120, 0, 160, 50}, {160, 0, 200, 50}}},
        {"a stretching child makes the along alignment moot",
         0,
         "right",
         "top",
         {{.along = 40}, {}},
         {{0, 0, 40, 50}, {40, 0, 200, 50}}},
        {"a child with a size across is placed across by the alignment",
         0,
         "left",
         "center",
         {{.along = 40, .across = 20}, {.along = 40}},
         {{0, 15, 40, 35}, {40, 0, 80, 50}}},
        {"across at the far side",
         0,
         "left",
         "bottom",
         {{.along = 40, .across = 20}},
         {{0, 30, 40, 50}}},
        {"hidden and floating children take no room (a floating one sits at its own place)",
         0,
         "left",
         "top",
         {{.along = 40, .hidden = true}, {.along = 30, .floating = true}, {.along = 40}},
         {{}, {0, 0, 30, 0}, {0, 0, 40, 50}}},
    };
    for (const Axis axis : kAxes) {
        for (const Case& c : cases) {
            auto layout = MakeLayout(axis);
            layout->SetChildPadding(c.childPadding);
            const bool h = axis == Axis::Horizontal;
            // A vertical layout's along alignment is childvalign, so the attribute names swap. The
            // same alignment words then drive the matching axis.
            ASSERT_EQ(layout->SetAttribute(h ? "childalign" : "childvalign", c.alongAlign),
                      AttributeStatus::Applied);
            ASSERT_EQ(layout->SetAttribute(h ? "childvalign" : "childalign", c.acrossAlign),
                      AttributeStatus::Applied);
            std::vector<Control*> children;
            for (const Child& shape : c.children) {
                auto child = std::make_unique<Control>();
                Apply(*child, shape, axis);
                children.push_back(child.get());
                ASSERT_TRUE(layout->Add(child.release()));
            }
            // The layout's own position is offset, so children are placed
            // relative to it.
            const Rect at = Turn({100, 10, 300, 60}, axis);
            // The layout sits at an offset from the origin. Child positions are absolute, so each
            // expected rect is shifted by at.left and at.top below.
            layout->SetPos(at);
            for (std::size_t i = 0; i < children.size(); ++i) {
                Rect want = Turn(c.expected[i], axis);
                // The offset is skipped for the empty rect, so a child that was never placed is
                // still expected at all zeros.
                if (want != Rect{})
                    want = {want.left + at.left, want.top + at.top, want.right + at.left,
                            want.bottom + at.top};
                const Rect got = children[i]->GetPos();
                EXPECT_EQ(got, want)
                    << Name(axis) << ": " << c.what << ", child " << i << " at " << got.left << ","
                    << got.top << "," << got.right << "," << got.bottom;
            }
        }
    }
}

// The separator is at the far edge of either axis and follows the pointer's
// steps along it, never past the pointer. Pointer positions and edges are
// along the axis; the layout spans 0..200 with limits 100..300.
TEST(LinearLayoutTest, SeparatorDragsAlongEitherAxis) {
    struct Case {
        const char* what;
        bool immediate;
        std::vector<std::pair<int, int>> pointerAndEdge;
    };
    // The drag starts at 198, 2 px inside the edge at 200. In the first case the pointer's 250
    // therefore puts the edge at 252, keeping that offset.
    const Case cases[] = {
        {"follows both ways", true, {{250, 252}, {230, 232}, {150, 152}}},
        {"stops at the maximum until the pointer comes back",
         true,
         {{450, 300}, {320, 300}, {296, 296}}},
        {"stops at the minimum until the pointer comes back",
         true,
         {{20, 100}, {90, 100}, {97, 101}}},
        {"a deferred drag changes the length on release only", false, {{250, 252}}},
    };
    for (const Axis axis : kAxes) {
        const bool h = axis == Axis::Horizontal;
        for (const Case& c : cases) {
            auto layout = MakeLayout(axis);
            ASSERT_EQ(layout->SetAttribute(h ? "sepwidth" : "sepheight", "4"),
                      AttributeStatus::Applied);
            // The other axis's attribute is not one of this layout's.
            EXPECT_EQ(layout->SetAttribute(h ? "sepheight" : "sepwidth", "4"),
                      AttributeStatus::Unknown);
            layout->SetSepImmediate(c.immediate);
            // The length limits come through the attribute list string, with the names chosen per
            // axis. They give the 100 and 300 bounds the clamp cases expect.
            layout->SetAttributeList(h ? "minwidth=\"100\" maxwidth=\"300\""
                                       : "minheight=\"100\" maxheight=\"300\"");
            layout->SetPos(Turn({0, 0, 200, 40}, axis));
            // A separator 4 wide on a layout spanning 0..200 puts the thumb at 196..200 along the
            // axis, across the full 40.
            EXPECT_EQ(layout->GetThumbRect(), Turn({196, 0, 200, 40}, axis)) << Name(axis);
            auto send = [&](UIEventType type, int along) {
                UIEvent e;
                e.type = type;
                e.sender = layout.get();
                e.pt = TurnPoint({along, 20}, axis);
                layout->DoEvent(e);
                return e;
            };
            // The cursor name is read back from the event after the layout handles it, and it
            // differs per axis.
            EXPECT_STREQ(send(UIEventType::SetCursor, 198).cursor, h ? "col-resize" : "row-resize");
            send(UIEventType::ButtonDown, 198);
            ASSERT_TRUE(layout->IsDraggingSeparator());
            for (const auto& [pointer, edge] : c.pointerAndEdge) {
                send(UIEventType::MouseMove, pointer);
                EXPECT_EQ(layout->GetDragEdge(), edge)
                    << Name(axis) << ": " << c.what << " at " << pointer;
                const int fixed = h ? layout->GetFixedWidth() : layout->GetFixedHeight();
                // A deferred drag leaves the fixed length at 0 while moving, even as the drag edge
                // follows the pointer.
                EXPECT_EQ(fixed, c.immediate ? edge : 0) << Name(axis) << ": " << c.what;
            }
            // The release comes at the last pointer position, so the final length must equal the
            // last expected edge in both modes.
            send(UIEventType::ButtonUp, c.pointerAndEdge.back().first);
            EXPECT_FALSE(layout->IsDraggingSeparator());
            const int fixed = h ? layout->GetFixedWidth() : layout->GetFixedHeight();
            EXPECT_EQ(fixed, c.pointerAndEdge.back().second) << Name(axis) << ": " << c.what;
        }
    }
}

TEST(LinearLayoutTest, ClassNamesFollowTheAxis) {
    HorizontalLayout h;
    VerticalLayout v;
    EXPECT_EQ(h.GetClass(), "HorizontalLayout");
    EXPECT_EQ(v.GetClass(), "VerticalLayout");
    // The lowercase class name is still matched, and a horizontal layout does not answer to the
    // vertical class.
    EXPECT_EQ(h.GetInterface("horizontallayout"), &h);
    EXPECT_EQ(h.GetInterface("VerticalLayout"), nullptr);
    EXPECT_EQ(v.GetInterface("VerticalLayout"), &v);
    // The vertical layout also answers to its base class names, LinearLayout and Container.
    EXPECT_EQ(v.GetInterface("LinearLayout"), &v);
    EXPECT_EQ(v.GetInterface("Container"), &v);
}
