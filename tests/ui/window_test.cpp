// Skinned windows on a real display: layout loading and its errors, finding
// controls, notifications from real pointer input, attributes at run time,
// markup rendering, timers, self-deleting windows and the separator pair.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/attribute_value.h"
#include "ui/button.h"
#include "ui/callback_guard.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/login_layout.h"
#include "ui/option.h"
#include "ui/shown_text.h"
#include "ui/special_button_ui.h"
#include "ui/sys_horizontal_layout.h"
#include "ui/text_painter.h"
#include "ui/window_impl_base.h"

using namespace Lumoba::UI;

namespace {

// A window whose skin file and essential control names are given per test; it records every
// notification as "type:sender" in seen and runs onFinal from OnFinalMessage.
class TestWindow : public WindowImplBase {
  public:
    explicit TestWindow(std::string file, std::vector<std::string> essential = {})
        : file_(std::move(file)), essential_(std::move(essential)) {}
    std::string GetWindowClassName() const override { return "TestWindow"; }
    std::string GetSkinFile() const override { return file_; }
    // Three custom tag names, compared without case, map to the custom classes; any other name
    // gets nullptr, and the unknown-class case shows that a name nobody knows ends in a
    // LayoutError.
    Control* CreateControl(std::string_view c) override {
        if (EqualsNoCase(c, "SysHorizontalLayout")) return new CSysHorizontalLayout;
        if (EqualsNoCase(c, "SpecialButton")) return new CSpecialButtonUI;
        if (EqualsNoCase(c, "LoginIn")) return new CLoginLayout;
        return nullptr;
    }
    void InitWindow() override {
        // Each name is checked with RequireControl; the "missing essential" case expects the
        // resulting LayoutError to name the control, the file and the window class.
        for (const auto& name : essential_) RequireControl(name);
    }
    void Notify(Notification& n) override {
        // A notification without a sender is recorded with nothing after the colon.
        seen.push_back(n.type + ":" + (n.sender ? n.sender->GetName() : ""));
    }
    void OnFinalMessage() override {
        if (onFinal) onFinal();
    }
    std::vector<std::string> seen;
    std::function<void()> onFinal;

  private:
    std::string file_;
    std::vector<std::string> essential_;
};

class WindowTest : public ::testing::Test {
  protected:
    // GTK is initialised once for the whole suite, before any window is built.
    static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }
    void SetUp() override {
        // The directory name includes the process id, so separate test processes do not share skin
        // files; SetSkinRoot makes layout and image lookups read from it.
        dir_ = std::filesystem::temp_directory_path() / ("lumoba-ui-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        WindowImplBase::SetSkinRoot(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before a window reads it.
        std::ofstream(dir_ / name) << text;
    }
    // A fresh main loop runs for ms milliseconds, so queued GTK work such as drawing, timers,
    // deferred closes and focus changes can happen; the timeout returns G_SOURCE_REMOVE, so it
    // fires only once.
    static void Run(int ms) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        g_timeout_add(
            ms,
            [](gpointer l) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(l));
                return G_SOURCE_REMOVE;
            },
            loop);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    }
    std::filesystem::path dir_;
};

struct ErrorCase {
    const char* label;
    const char* xml;  // nullptr: no file at all
    std::vector<std::string> essential;
    std::vector<std::string> mustMention;
};

TEST_F(WindowTest, LayoutErrorsAreClear) {
    const std::vector<ErrorCase> cases = {
        {"missing file", nullptr, {}, {"cannot read layout file", "bad.xml"}},
        {"malformed",
         "<Window><VerticalLayout></Window>",
         {},
         {"malformed layout file", "bad.xml"}},
        {"unknown class",
         "<Window>\n<VerticalLayout>\n<Frobnicator name=\"x\"/></VerticalLayout></Window>",
         {},
         {"unknown control class \"Frobnicator\"", "bad.xml line 3", "name=\"x\""}},
        {"bad value",
         "<Window><Button name=\"b\" width=\"wide\"/></Window>",
         {},
         {"invalid value \"wide\"", "\"width\"", "name=\"b\""}},
        {"two roots", "<Window><Control/><Control/></Window>", {}, {"exactly one root control"}},
        {"children of a leaf", "<Button><Label/></Button>", {}, {"cannot hold children"}},
        {"missing essential",
         "<Window><VerticalLayout><Button name=\"ok\"/></VerticalLayout></Window>",
         {"ok", "cancelBtn"},
         {"essential control \"cancelBtn\"", "bad.xml", "TestWindow"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The old bad.xml is removed first, so the "missing file" case really has no file, and a
        // file is written only when the case has XML.
        std::filesystem::remove(dir_ / "bad.xml");
        if (c.xml) Write("bad.xml", c.xml);
        TestWindow w("bad.xml", c.essential);
        // Create must throw a LayoutError; any other exception type escapes the try block and
        // fails the test.
        try {
            w.Create(nullptr, "t");
            ADD_FAILURE() << "no error";
        } catch (const LayoutError& e) {
            for (const auto& part : c.mustMention)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
        // A failed Create must leave the window not created.
        EXPECT_FALSE(w.IsCreated());
    }
}

TEST_F(WindowTest, FactoryClassNamesIgnoreCase) {
    Write("f.xml", "<Window><sysHORIZONTALlayout name=\"row\"/></Window>");
    TestWindow w("f.xml");
    w.Create(nullptr, "t");
    EXPECT_NE(w.FindControl<CSysHorizontalLayout>("row"), nullptr);
    EXPECT_EQ(w.FindControl("nothing"), nullptr);
}

// The synthetic button-1 event is built at pt in surface coordinates and delivered straight to the
// surface widget, so its handlers run before this returns. The GdkWindow gets an extra reference
// because gdk_event_free releases the event's window.
void SendButton(WindowImplBase& w, GdkEventType type, Point pt) {
    GdkEvent* ev = gdk_event_new(type);
    ev->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w.GetSurface())));
    ev->button.x = pt.x;
    ev->button.y = pt.y;
    ev->button.button = 1;
    ev->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(w.GetSurface(), ev);
    gdk_event_free(ev);
}

Point Centre(Control* c) {
    // This is an integer midpoint: a position of (0,0,300,40) gives (150,20).
    return {(c->GetPos().left + c->GetPos().right) / 2, (c->GetPos().top + c->GetPos().bottom) / 2};
}

TEST_F(WindowTest, PointerInputSendsNotifications) {
    Write("n.xml",
          "<Window size=\"300,200\"><VerticalLayout>"
          "<Button name=\"ok\" height=\"40\" text=\"OK\"/>"
          "<HorizontalLayout height=\"40\"><Option name=\"a\" group=\"g\" "
          "selected=\"true\"/><Option name=\"b\" group=\"g\"/></HorizontalLayout>"
          "<Control/></VerticalLayout></Window>");
    TestWindow w("n.xml");
    w.Create(nullptr, "t");
    int clicks = 0;
    w.OnNotify("click", "ok", [&](Notification& n) {
        ++clicks;
        EXPECT_EQ(n.sender, w.FindControl("ok"));
    });
    // Showing the window and running the loop realises it and lays it out, which SendButton's
    // GdkWindow and the height check need before positions are used.
    w.ShowWindow();
    Run(100);
    ASSERT_EQ(w.FindControl("ok")->GetPos().Height(), 40);

    SendButton(w, GDK_BUTTON_PRESS, Centre(w.FindControl("ok")));
    SendButton(w, GDK_BUTTON_RELEASE, Centre(w.FindControl("ok")));
    EXPECT_EQ(clicks, 1);
    // A press that is released elsewhere is no click.
    SendButton(w, GDK_BUTTON_PRESS, Centre(w.FindControl("ok")));
    // (150,180) lies in the filler control below the 80 pixels taken by the button and the options
    // row.
    SendButton(w, GDK_BUTTON_RELEASE, {150, 180});
    EXPECT_EQ(clicks, 1);

    // Clearing seen means only the option click's notifications are compared.
    w.seen.clear();
    SendButton(w, GDK_BUTTON_PRESS, Centre(w.FindControl("b")));
    SendButton(w, GDK_BUTTON_RELEASE, Centre(w.FindControl("b")));
    EXPECT_FALSE(w.FindControl<Option>("a")->IsSelected());
    EXPECT_TRUE(w.FindControl<Option>("b")->IsSelected());
    // The click on b comes first, then a is deselected, then b is selected; other notification
    // types in seen are filtered out below.
    const std::vector<std::string> expected = {"click:b", "selectchanged:a", "selectchanged:b"};
    std::vector<std::string> got;
    for (const auto& s : w.seen)
        if (s.rfind("click", 0) == 0 || s.rfind("selectchanged", 0) == 0) got.push_back(s);
    EXPECT_EQ(got, expected);
}

TEST_F(WindowTest, WindowInitOnceAndTimers) {
    Write("t.xml", "<Window><Label name=\"l\"/></Window>");
    TestWindow w("t.xml");
    w.Create(nullptr, "t");
    std::vector<std::uint64_t> ticks;
    w.OnNotify("timer", "l", [&](Notification& n) {
        ticks.push_back(n.wParam);
        // The timer is killed from inside its own second notification, so in 200 ms exactly two
        // ticks arrive, each carrying the timer id 21 in wParam.
        if (ticks.size() == 2) w.KillTimer(n.sender, n.wParam);
    });
    w.ShowWindow();
    w.ShowWindow();
    // Showing the window twice must still send windowinit to the label only once.
    EXPECT_EQ(std::count(w.seen.begin(), w.seen.end(), "windowinit:l"), 1);
    w.SetTimer(w.FindControl("l"), 21, 20);
    Run(200);
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{21, 21}));
}

TEST_F(WindowTest, AttributeListsAtRunTime) {
    Write("a.xml",
          "<Window><HorizontalLayout><Button name=\"b\"/><Control/></HorizontalLayout></Window>");
    TestWindow w("a.xml");
    w.Create(nullptr, "t");
    auto* b = w.FindControl<Button>("b");
    EXPECT_TRUE(b->SetAttributeList("width=\"17\" bkimage=\"file='X.png' source='0,0,17,18'\""));
    EXPECT_EQ(b->GetFixedWidth(), 17);
    EXPECT_EQ(b->GetBkImage().source, (Rect{0, 0, 17, 18}));
    w.LayoutNow();
    EXPECT_EQ(b->GetPos().Width(), 17);
    // A malformed list changes nothing; a bad value is skipped, the rest applies.
    EXPECT_FALSE(b->SetAttributeList("width=\"30\" height=\"5"));
    EXPECT_EQ(b->GetFixedWidth(), 17);
    // Here the bad width is skipped and the call reports false, yet height="9" still applies.
    EXPECT_FALSE(b->SetAttributeList("width=\"x\" height=\"9\""));
    EXPECT_EQ(b->GetFixedWidth(), 17);
    EXPECT_EQ(b->GetFixedHeight(), 9);
}

// Counts clearly red pixels that a control paints.
int RedPixels(Control* c) {
    const Rect r = c->GetPos();
    // The surface spans from the origin to the control's right and bottom edges, so the control
    // paints at its window position; only pixels inside its rectangle are counted.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right, r.bottom);
    cairo_t* cr = cairo_create(s);
    c->DoPaint(cr, r);
    // Cairo requires a flush before the pixel data is read directly.
    cairo_surface_flush(s);
    int red = 0;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const auto* px = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
            // ARGB32 stores each pixel as one native 32-bit word, with alpha in the top byte and
            // then red and green; a nearly opaque pixel with strong red and little green counts as
            // red.
            const unsigned a = *px >> 24, rr = (*px >> 16) & 0xFF, g = (*px >> 8) & 0xFF;
            if (a > 200 && rr > 200 && g < 60) ++red;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return red;
}

TEST_F(WindowTest, MarkupIsRenderedNotShownRaw) {
    // The XML-escaped text reaches both labels as "<c #FF0000>…</c>"; only the showhtml label
    // should render it as red, while the other draws the raw tags with no red at all.
    Write("m.xml",
          "<Window size=\"300,80\"><VerticalLayout>"
          "<Label name=\"html\" height=\"40\" showhtml=\"true\" text=\"&lt;c "
          "#FF0000&gt;红色文字&lt;/c&gt;\"/>"
          "<Label name=\"plain\" height=\"40\" text=\"&lt;c #FF0000&gt;红色文字&lt;/c&gt;\"/>"
          "</VerticalLayout></Window>");
    TestWindow w("m.xml");
    w.Create(nullptr, "t");
    w.LayoutNow();
    EXPECT_GT(RedPixels(w.FindControl("html")), 20);
    EXPECT_EQ(RedPixels(w.FindControl("plain")), 0);
}

// A service reply of 300,000 tags reaches a label: the label keeps a bounded cut of
// it, shows the first tags' colour, and lays it out once, not at every paint.
TEST_F(WindowTest, AHugeMarkupTextIsCutAndLaidOutOncePerChange) {
    Write("h.xml",
          "<Window size=\"300,80\"><VerticalLayout>"
          "<Text name=\"reply\" height=\"80\" showhtml=\"true\"/>"
          "</VerticalLayout></Window>");
    TestWindow w("h.xml");
    w.Create(nullptr, "t");
    w.LayoutNow();
    std::string reply;
    // Each pair is 18 bytes (11 for the colour tag, 3 for the character, 4 for the close), so
    // 150,000 pairs make 300,000 tags in about 2.7 MB.
    for (int i = 0; i < 150000; ++i) reply += "<c #FF0000>红</c>";
    Control* label = w.FindControl("reply");
    // SetText keeps a cut of at most kMaxShownTextBytes that starts with the original text and
    // ends in an ellipsis.
    label->SetText(reply);
    EXPECT_LE(label->GetText().size(), kMaxShownTextBytes);
    EXPECT_TRUE(label->GetText().starts_with("<c #FF0000>红</c>"));
    EXPECT_TRUE(label->GetText().ends_with("…"));

    // TextLayoutsMade counts layouts built: three paints of the same text add one, and a new text
    // adds exactly one more.
    const std::uint64_t before = TextLayoutsMade();
    EXPECT_GT(RedPixels(label), 20);
    EXPECT_GT(RedPixels(label), 20);
    EXPECT_GT(RedPixels(label), 20);
    EXPECT_EQ(TextLayoutsMade() - before, 1u);
    label->SetText("<c #FF0000>short</c>");
    EXPECT_GT(RedPixels(label), 20);
    EXPECT_GT(RedPixels(label), 20);
    EXPECT_EQ(TextLayoutsMade() - before, 2u);
}

TEST_F(WindowTest, SelfDeletingWindow) {
    Write("d.xml", "<Window><Control/></Window>");
    bool finalRan = false;
    auto* w = new TestWindow("d.xml");
    // The lambda holds the window pointer and deletes the window from inside its own
    // OnFinalMessage, so the test must not touch w after the loop has run.
    w->onFinal = [&finalRan, w] {
        finalRan = true;
        delete w;
    };
    w->Create(nullptr, "t");
    w->ShowWindow();
    w->Close();
    EXPECT_FALSE(finalRan);  // closing is deferred, so the caller's handler can finish
    // Running the loop lets the deferred close arrive, which triggers OnFinalMessage.
    Run(50);
    EXPECT_TRUE(finalRan);
}

// The keyboard focus moving from one entry to another (a click in the second):
// the first one's focus-out must not pull the focus back to the window, or the
// user's typing would go nowhere.
TEST_F(WindowTest, FocusMovesFromEntryToEntry) {
    Write("f.xml",
          "<Window size=\"240,100\"><VerticalLayout><Edit name=\"a\" height=\"30\"/>"
          "<Edit name=\"b\" height=\"30\"/></VerticalLayout></Window>");
    TestWindow w("f.xml");
    w.Create(nullptr, "t");
    w.ShowWindow();
    // The window is presented and the loop runs so that it is mapped and can take the keyboard
    // focus before any entry grabs it.
    gtk_window_present(w.GetGtkWindow());
    Run(200);
    GtkWidget* a = GTK_WIDGET(static_cast<Edit*>(w.FindControl("a"))->GetEntry());
    GtkWidget* b = GTK_WIDGET(static_cast<Edit*>(w.FindControl("b"))->GetEntry());
    gtk_widget_grab_focus(a);
    Run(50);
    ASSERT_EQ(gtk_window_get_focus(w.GetGtkWindow()), a);
    gtk_widget_grab_focus(b);  // as GTK does for a click in b
    Run(50);
    EXPECT_EQ(gtk_window_get_focus(w.GetGtkWindow()), b);
    EXPECT_EQ(w.GetFocus(), w.FindControl("b"));
}

TEST_F(WindowTest, SeparatorPairMovesTogether) {
    Write("s.xml",
          "<Window size=\"600,200\"><VerticalLayout>"
          "<HorizontalLayout height=\"40\"><SysHorizontalLayout name=\"splitHead\" width=\"200\" "
          "sepwidth=\"4\" sepimm=\"true\"/><Control/></HorizontalLayout>"
          "<HorizontalLayout height=\"40\"><SysHorizontalLayout name=\"splitBody\" width=\"200\" "
          "sepwidth=\"4\" sepimm=\"true\"/><Control/></HorizontalLayout>"
          "<HorizontalLayout height=\"40\"><SysHorizontalLayout name=\"third\" width=\"200\" "
          "sepwidth=\"4\" sepimm=\"true\"/><Control/></HorizontalLayout>"
          "</VerticalLayout></Window>");
    TestWindow w("s.xml");
    w.Create(nullptr, "t");
    w.LayoutNow();
    auto* head = w.FindControl<CSysHorizontalLayout>("splitHead");
    auto* body = w.FindControl<CSysHorizontalLayout>("splitBody");
    auto* third = w.FindControl<CSysHorizontalLayout>("third");
    auto drag = [&](CSysHorizontalLayout* c, int dx) {
        // The press lands 2 pixels inside the right edge, within the 4-pixel separator, and the
        // events go straight to DoEvent rather than through GTK.
        const Point press{c->GetPos().right - 2, (c->GetPos().top + c->GetPos().bottom) / 2};
        for (auto [type, pt] : {std::pair{UIEventType::ButtonDown, press},
                                std::pair{UIEventType::MouseMove, Point{press.x + dx, press.y}},
                                std::pair{UIEventType::ButtonUp, Point{press.x + dx, press.y}}}) {
            UIEvent e;
            e.type = type;
            e.sender = c;
            e.pt = pt;
            c->DoEvent(e);
        }
        w.LayoutNow();
    };
    // Dragging splitBody by 50 moves both paired rows from 200 to 250, and dragging splitHead by
    // -80 takes both to 170 with equal right edges.
    drag(body, 50);
    EXPECT_EQ(body->GetFixedWidth(), 250);
    EXPECT_EQ(head->GetFixedWidth(), 250);
    drag(head, -80);
    EXPECT_EQ(head->GetFixedWidth(), 170);
    EXPECT_EQ(body->GetFixedWidth(), 170);
    EXPECT_EQ(head->GetPos().right, body->GetPos().right);
    // third is of the same class but is not paired, so it moves alone from 200 to 230 and leaves
    // splitHead at 170.
    drag(third, 30);  // the third instance is a plain layout
    EXPECT_EQ(third->GetFixedWidth(), 230);
    EXPECT_EQ(head->GetFixedWidth(), 170);
}

// The edge follows the pointer's steps but never moves past the pointer: each
// case is a drag from the thumb (the press 2 pixels inside the edge at 200)
// through pointer positions, with the edge expected after each.
TEST_F(WindowTest, SeparatorNeverMovesPastThePointer) {
    const std::string limited = "minwidth=\"100\" maxwidth=\"300\"";
    struct Step {
        int pointer, edge;
    };
    struct Case {
        const char* what;
        std::string limits;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"follows both ways", limited, {{250, 252}, {230, 232}, {150, 152}}},
        {"stops at the maximum; coming back waits for the pointer",
         limited,
         {{450, 300}, {360, 300}, {320, 300}, {296, 296}, {280, 280}}},
        {"stops at the minimum; going right waits for the pointer",
         limited,
         {{20, 100}, {60, 100}, {90, 100}, {97, 101}, {130, 134}}},
        {"a jump across the edge stops at the pointer", limited, {{450, 300}, {150, 150}}},
        {"a pointer that does not move moves nothing", limited, {{198, 200}, {198, 200}}},
        {"without a minimum the handle itself stays", "", {{-50, 4}, {-20, 4}, {2, 6}, {40, 44}}},
    };
    for (const Case& c : cases) {
        // An empty limits string leaves the row without a minimum or a maximum width.
        Write("p.xml",
              "<Window size=\"600,100\"><HorizontalLayout>"
              "<HorizontalLayout name=\"row\" width=\"200\" " +
                  c.limits +
                  " sepwidth=\"4\" sepimm=\"true\"/><Control/></HorizontalLayout>"
                  "</Window>");
        TestWindow w("p.xml");
        w.Create(nullptr, "t");
        w.LayoutNow();
        auto* row = w.FindControl<HorizontalLayout>("row");
        // Every case starts with the edge at 200, which puts the press at 198 2 pixels inside it.
        ASSERT_EQ(row->GetPos().right, 200) << c.what;
        auto send = [&](UIEventType type, Point pt) {
            UIEvent e;
            e.type = type;
            e.sender = row;
            e.pt = pt;
            row->DoEvent(e);
        };
        send(UIEventType::ButtonDown, {198, 50});
        for (const Step& step : c.steps) {
            send(UIEventType::MouseMove, {step.pointer, 50});
            // GetDragRight reports the edge during the drag, before any layout.
            EXPECT_EQ(row->GetDragRight(), step.edge) << c.what << " at " << step.pointer;
        }
        // After the release and a layout the row's right edge must equal the last step's edge, so
        // the dragged width is kept.
        send(UIEventType::ButtonUp, {c.steps.back().pointer, 50});
        w.LayoutNow();
        EXPECT_EQ(row->GetPos().right, c.steps.back().edge) << c.what;
    }
}

TEST_F(WindowTest, SpecialControls) {
    Write("c.xml",
          "<Window size=\"300,100\"><HorizontalLayout>"
          "<Button name=\"plain\"/><SpecialButton name=\"special\"/><LoginIn name=\"login\"/>"
          "</HorizontalLayout></Window>");
    TestWindow w("c.xml");
    w.Create(nullptr, "t");
    w.LayoutNow();
    for (auto [name, cursor] :
         {std::pair<const char*, const char*>{"plain", "pointer"}, {"special", nullptr}}) {
        UIEvent e;
        e.type = UIEventType::SetCursor;
        e.pt = Centre(w.FindControl(name));
        w.FindControl(name)->DoEvent(e);
        EXPECT_STREQ(e.cursor, cursor) << name;
    }
    int presses = 0;
    auto* login = w.FindControl<CLoginLayout>("login");
    login->SetOnPress([&] { ++presses; });
    UIEvent down;
    down.type = UIEventType::ButtonDown;
    // The ButtonDown event has no position set; it reaches the handler only while the control is
    // enabled, so two events give one press.
    login->DoEvent(down);
    login->SetEnabled(false);
    login->DoEvent(down);
    EXPECT_EQ(presses, 1);
}

TEST_F(WindowTest, ImagesAreFoundIgnoringCase) {
    // The 4x4 pixbuf's pixels are never set; only a file named "Close_Btn.png" in the skin root is
    // needed to test the case-insensitive lookup.
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4);
    gdk_pixbuf_save(p, (dir_ / "Close_Btn.png").c_str(), "png", nullptr, nullptr);
    g_object_unref(p);
    Write("i.xml", "<Window><Control/></Window>");
    TestWindow w("i.xml");
    w.Create(nullptr, "t");
    EXPECT_NE(w.GetImage("CLOSE_BTN.PNG"), nullptr);
    EXPECT_EQ(w.GetImage("missing.png"), nullptr);
}

}  // namespace

// A handler that throws inside a GTK callback is stopped at the callback: the
// exception is logged with the callback's name and the window and the main
// loop go on, so the same input reaches the handler again.
TEST_F(WindowTest, ThrowingHandlersAreLoggedAndTheLoopGoesOn) {
    struct Logged {
        std::vector<std::string> lines;
    } logged;
    // The handler has no captures, so it converts to a GLogFunc, and it receives the collector
    // through the data pointer; it catches warnings of the callback domain only.
    const guint logHandler = g_log_set_handler(
        kCallbackLogDomain, G_LOG_LEVEL_WARNING,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
            static_cast<Logged*>(data)->lines.emplace_back(message);
        },
        &logged);
    Write("g.xml",
          "<Window size=\"200,100\"><VerticalLayout>"
          "<Button name=\"ok\" height=\"40\" text=\"OK\"/><Label name=\"l\"/>"
          "</VerticalLayout></Window>");
    struct Case {
        const char* what;
        const char* type;
        const char* sender;
        std::function<void()> raise;
        const char* callback;
        const char* message;  // expected in the log line
    };
    const Case cases[] = {
        {"a click, std::exception", "click", "ok", [] { throw std::runtime_error("click broke"); },
         "WindowImplBase::button_release_cb", "click broke"},
        {"a timer, std::exception", "timer", "l", [] { throw std::logic_error("tick broke"); },
         "ControlTimers::tick_cb", "tick broke"},
        {"a click, not a std::exception", "click", "ok", [] { throw 7; },
         "WindowImplBase::button_release_cb", "unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logged.lines.clear();
        TestWindow w("g.xml");
        w.Create(nullptr, "t");
        int calls = 0;
        // The handler throws on every call, so a count of at least two shows that input reached it
        // again after the first exception was caught.
        w.OnNotify(c.type, c.sender, [&](Notification&) {
            ++calls;
            c.raise();
        });
        w.ShowWindow();
        Run(100);
        Control* sender = w.FindControl(c.sender);
        if (std::string(c.type) == "timer") {
            w.SetTimer(sender, 1, 10);
            Run(150);
        } else {
            for (int i = 0; i < 2; ++i) {
                SendButton(w, GDK_BUTTON_PRESS, Centre(sender));
                SendButton(w, GDK_BUTTON_RELEASE, Centre(sender));
            }
        }
        EXPECT_GE(calls, 2);
        ASSERT_FALSE(logged.lines.empty());
        EXPECT_NE(logged.lines[0].find(c.callback), std::string::npos) << logged.lines[0];
        EXPECT_NE(logged.lines[0].find(c.message), std::string::npos) << logged.lines[0];
        EXPECT_TRUE(w.IsCreated());
    }
    // The handler points at a local on this stack, so it is removed before the function returns.
    g_log_remove_handler(kCallbackLogDomain, logHandler);
}

TEST(CallbackGuardTest, ReturnsTheHandlersValueOrTheNeutralOne) {
    // With a neutral value, GuardCallback returns the handler's value when it does not throw and
    // the neutral value when it does, for any thrown type.
    EXPECT_EQ(GuardCallback("t", FALSE, [] { return TRUE; }), TRUE);
    EXPECT_EQ(GuardCallback("t", TRUE, []() -> gboolean { throw std::runtime_error("x"); }), TRUE);
    EXPECT_EQ(GuardCallback("t", FALSE, []() -> gboolean { throw 1; }), FALSE);
    // The form without a neutral value returns true when the handler finishes and false when it
    // throws, std::bad_alloc included.
    EXPECT_TRUE(GuardCallback("t", [] {}));
    EXPECT_FALSE(GuardCallback("t", [] { throw std::bad_alloc(); }));
}
