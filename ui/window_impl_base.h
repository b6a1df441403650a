#pragma once
// The base of every skinned window.
//
// A subclass names its window class, its skin folder and its layout file; Create
// loads the layout (throwing LayoutError with a clear message when the file is
// missing or malformed, a class is unknown, an attribute value is bad, or
// InitWindow misses an essential control), builds the control tree, and makes a
// borderless GTK window for it. The window then:
//   - lays the controls out on every resize and draws them;
//   - turns pointer and key input into control events and notifications
//     ("click", "selectchanged", "itemclick", ..., see notification.h);
//   - drags the window from its caption area, resizes it from its size box,
//     rounds its corners while restored;
//   - runs timers for controls ("timer" notifications);
//   - calls OnFinalMessage as the very last thing when it is destroyed, so a
//     window object may delete itself there.
//
// Usage:
//   class CMyDlg : public Lumoba::UI::WindowImplBase {
//       std::string GetWindowClassName() const override { return "MyDlg"; }
//       std::string GetSkinFile() const override { return "dlg_my.xml"; }
//       void InitWindow() override { ok_ = &RequireControl<Button>("okBtn"); }
//       void Notify(Notification& n) override { ... }
//   };
//   CMyDlg dlg; dlg.Create(owner, "title"); dlg.CenterWindow(); dlg.ShowModal();
//
// Handlers can also be subscribed per type and sender name with OnNotify.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control.h"
#include "ui/control_timers.h"
#include "ui/image_file.h"
#include "ui/layout_error.h"
#include "ui/layout_node.h"
#include "ui/notification.h"
#include "ui/rect.h"

namespace Lumoba::UI {

class Container;
class LayoutBuilder;

// How the GTK window is made.
enum class WindowKind {
    Normal,   // a top-level window with a task bar entry
    Dialog,   // transient for its owner, no task bar entry
    Popup,    // menu-like: no task bar entry, no decorations, closes on demand
    Overlay,  // placed by the program at exact screen coordinates, never focused
};

class WindowImplBase {
  public:
    using NotifyHandler = std::function<void(Notification&)>;

    WindowImplBase();
    virtual ~WindowImplBase();
    WindowImplBase(const WindowImplBase&) = delete;
    WindowImplBase& operator=(const WindowImplBase&) = delete;

    // ---- identity (overridden by subclasses) ------------------------------------
    virtual std::string GetWindowClassName() const = 0;
    // The folder of layouts and images; by default the process-wide skin root.
    virtual std::filesystem::path GetSkinFolder() const { return SkinRoot(); }
    virtual std::string GetSkinFile() const = 0;
    // Makes a control for a class name the layer does not know (the name is as
    // written in the layout; compare it case-insensitively). nullptr: unknown,
    // which fails the layout with a LayoutError.
    virtual Control* CreateControl(std::string_view className);
    // Called after the control tree is built, before the window is shown: the
    // place to look up controls. May throw LayoutError.
    virtual void InitWindow() {}
    // Receives every notification after the subscribed handlers ran.
    virtual void Notify(Notification&) {}
    // The window's very last call; the object may delete itself here.
    virtual void OnFinalMessage() {}
    // A close was asked for (title-bar close, Alt+F4, RequestClose); return false
    // to keep the window open.
    virtual bool OnCloseRequest() { return true; }
    // A key press before any control sees it; return true to swallow it.
    virtual bool PreTranslateKey(GdkEventKey*) { return false; }
    // The window was maximised or restored.
    virtual void OnZoomChanged(bool /*zoomed*/) {}
    // The window got a new size (after the layout ran).
    virtual void OnSize(int /*width*/, int /*height*/) {}
    // The window lost the keyboard focus.
    virtual void OnKillFocus() {}

    // The skin root used by GetSkinFolder's default: "skin/" beside the executable
    // unless set (tests point it at a temporary folder).
    static std::filesystem::path SkinRoot();
    static void SetSkinRoot(std::filesystem::path folder);

    // ---- life -----------------------------------------------------------------
    // Loads the layout, builds the controls, runs InitWindow and makes the GTK
    // window (hidden). Throws LayoutError.
    void Create(GtkWindow* owner, std::string_view title, WindowKind kind = WindowKind::Normal);
    bool IsCreated() const { return window_ != nullptr; }
    void ShowWindow(bool show = true, bool focus = true);
    bool IsWindowVisible() const;
    // Shows the window modally for its owner and returns the code Close was given
    // (or -1 when the window was destroyed otherwise).
    int ShowModal();
    // Closes the window soon (from an idle callback, so a handler that calls it
    // can safely return): the window is destroyed, a modal loop ends with `code`,
    // then OnFinalMessage runs.
    void Close(int code = 0);
    // Asks OnCloseRequest first, then closes.
    void RequestClose();
    // Destroys the window now (not from inside one of its own handlers).
    void DestroyNow();

    // Moves the window's surface into `parent`, a GtkFixed of another window (for
    // example that window's surface): the controls become an area of that window,
    // above its other children, and follow it wherever it goes. Afterwards
    // ShowWindow shows or hides the area and MoveWindow and GetWindowRect use
    // `parent`'s coordinates; the window's own GtkWindow is never shown. The area
    // is destroyed with `parent` (the window then ends as if destroyed).
    void EmbedIn(GtkFixed* parent);
    bool IsEmbedded() const { return embeddedIn_ != nullptr; }
    GtkFixed* GetEmbeddingParent() const { return embeddedIn_; }
    // Stacks an embedded area above its parent's other children (native windows
    // put there later, such as embedded pages, would otherwise cover it).
    void RaiseEmbedded();

    // ---- geometry -----------------------------------------------------------
    void CenterWindow();
    // Screen coordinates (the parent's when embedded).
    void MoveWindow(int x, int y, int width, int height);
    Rect GetWindowRect() const;
    Size GetInitialSize() const { return initialSize_; }
    void Minimize();
    void Maximize();
    void Restore();
    bool IsZoomed() const { return zoomed_; }
    void SetSizeBox(const Rect& r) { sizeBox_ = r; }
    const Rect& GetSizeBox() const { return sizeBox_; }
    // left, top, right, bottom: the caption area is the band from `top` to
    // `bottom` (a height from the window's top), `left`/`right` pixels in from
    // the sides.
    void SetCaptionRect(const Rect& r) { caption_ = r; }
    void SetRoundCorner(Size s);
    // Lays the controls out now for the window's current size.
    void LayoutNow();

    // ---- controls -------------------------------------------------------------
    Control* GetRoot() const { return root_.get(); }
    Control* FindControl(std::string_view name) const;
    Control* FindControl(Point pt) const;
    template <typename T>
    T* FindControl(std::string_view name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    // The control of that name and class, or LayoutError naming the control and
    // the layout file.
    template <typename T = Control>
    T& RequireControl(std::string_view name) const {
        T* c = FindControl<T>(name);
        if (!c) ThrowMissingControl(name);
        return *c;
    }
    // Looks for a control below `parent` only.
    static Control* FindSubControl(Control* parent, std::string_view name);

    // ---- notifications ----------------------------------------------------------
    // Calls `handler` for notifications of `type` from a sender named `name`
    // (empty name: from any sender). Returns an id for RemoveNotify.
    int OnNotify(std::string type, std::string name, NotifyHandler handler);
    void RemoveNotify(int id);
    void SendNotify(Control* sender, std::string_view type, std::uint64_t wParam = 0,
                    std::int64_t lParam = 0);

    // ---- timers ---------------------------------------------------------------
    // Control timers: the control gets a Timer event (and a "timer" notification)
    // every `ms` until KillTimer or until it goes.
    bool SetTimer(Control* control, std::uint64_t id, unsigned ms);
    void KillTimer(Control* control, std::uint64_t id);
    void KillTimers(Control* control);

    // ---- focus and capture --------------------------------------------------------
    Control* GetFocus() const { return focus_; }
    // `grabNative` false: the keyboard focus is moving to a native widget by
    // itself (an entry lost it to another entry), so the window must not take it.
    void SetFocus(Control* control, bool grabNative = true);
    Control* GetHot() const { return hot_; }

    // ---- resources ------------------------------------------------------------
    // An image of the skin folder (or an absolute path), cached; nullptr when it
    // cannot be loaded or is larger than the limits of image_file.h (logged once).
    // The first use decodes it: with a `fit`, a larger picture is decoded scaled
    // down into that box (the size it is shown at), and later uses get that copy.
    GdkPixbuf* GetImage(const std::string& file, ImageFit fit = {});
    // Drops a cached image so the next use reads the file again.
    void RemoveImage(const std::string& file);
    // Resolves a skin file name, ignoring the case of the name when the exact
    // one does not exist.
    std::filesystem::path ResolveSkinFile(const std::string& file) const;
    // The Pango font description of font id (or the default font for -1 or an
    // unknown id).
    std::string GetFontDescription(int id) const;
    void AddFont(int id, std::string description, bool isDefault);

    // ---- GTK ------------------------------------------------------------------
    GtkWindow* GetGtkWindow() const { return window_; }
    // The window object of a GTK window made by this layer, or nullptr.
    static WindowImplBase* FromGtkWindow(GtkWindow* window);
    // The surface widget that hosts native children of controls.
    GtkWidget* GetSurface() const { return surface_; }

    // Used by controls.
    void Invalidate(const Rect& r);
    void NeedUpdate();
    void AttachNative(Control* control, GtkWidget* widget);
    void DetachNative(Control* control, GtkWidget* widget);
    void PlaceNative(Control* control);
    void ControlGone(Control* control);
    void ControlHidden(Control* control);

    // Internal: the surface's allocation changed.
    void OnSurfaceAllocate(int width, int height);

  protected:
    // The layout file path (skin folder + skin file).
    std::filesystem::path LayoutPath() const;
    [[noreturn]] void ThrowMissingControl(std::string_view name) const;

  private:
    // Life (window_impl_base.cpp).
    static gboolean delete_cb(GtkWidget*, GdkEvent*, gpointer);
    static gboolean focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer);
    static void destroy_cb(GtkWidget*, gpointer);
    static void embedded_surface_destroy_cb(GtkWidget*, gpointer);
    static gboolean close_idle_cb(gpointer);
    void HandleDestroy();
    // Drops the controls, timers and images.
    void TearDown();
    void SendWindowInit();

    // Skin resources (window_skin.cpp).
    void LoadWindowAttributes(const LayoutNode& node);

    // Input routing (window_input.cpp).
    static gboolean button_press_cb(GtkWidget*, GdkEventButton*, gpointer);
    static gboolean button_release_cb(GtkWidget*, GdkEventButton*, gpointer);
    static gboolean motion_cb(GtkWidget*, GdkEventMotion*, gpointer);
    static gboolean leave_cb(GtkWidget*, GdkEventCrossing*, gpointer);
    static gboolean scroll_cb(GtkWidget*, GdkEventScroll*, gpointer);
    static gboolean key_press_cb(GtkWidget*, GdkEventKey*, gpointer);
    static gboolean query_tooltip_cb(GtkWidget*, gint, gint, gboolean, GtkTooltip*, gpointer);
    static gboolean surface_enter_cb(GtkWidget*, GdkEventCrossing*, gpointer);
    void SetHot(Control* c, Point pt);
    void UpdateCursor(Control* c, Point pt);
    bool HandleFrameButton(GdkEventButton* ev, Control* target);
    void FocusNext(bool forward);
    void CollectFocusable(Control* c, std::vector<Control*>& out) const;

    // Geometry, layout and painting (window_layout.cpp).
    static gboolean draw_cb(GtkWidget*, cairo_t*, gpointer);
    static gboolean draw_after_cb(GtkWidget*, cairo_t*, gpointer);
    static gboolean state_cb(GtkWidget*, GdkEventWindowState*, gpointer);
    static gboolean configure_cb(GtkWidget*, GdkEventConfigure*, gpointer);
    static void surface_allocate_cb(gpointer self, int width, int height);
    void UpdateShape();

    struct Subscription {
        int id;
        std::string type;
        std::string name;
        NotifyHandler handler;
    };
    struct Font {
        std::string description;
    };

    GtkWindow* window_ = nullptr;
    GtkWidget* surface_ = nullptr;
    GtkFixed* embeddedIn_ = nullptr;  // the parent of the surface when embedded
    gulong embeddedDestroyHandler_ = 0;
    Rect embeddedRect_;
    std::vector<gulong> windowHandlers_;
    std::vector<gulong> surfaceHandlers_;
    std::unique_ptr<Control> root_;
    Control* hot_ = nullptr;
    Control* capture_ = nullptr;
    Control* focus_ = nullptr;
    ControlTimers timers_;
    std::vector<Subscription> subscriptions_;
    int nextSubscription_ = 1;
    std::map<std::string, std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>> images_;
    std::map<int, Font> fonts_;
    std::string defaultFont_ = "Noto Sans CJK SC 12px";
    Size initialSize_{400, 300};
    Size minSize_;
    Rect sizeBox_;
    Rect caption_;
    Size roundCorner_;
    bool zoomed_ = false;
    bool windowInitSent_ = false;
    int closeCode_ = -1;
    guint closeIdle_ = 0;
    GMainLoop* modalLoop_ = nullptr;
    Size lastSize_;
    int* modalResult_ = nullptr;  // the running ShowModal's result, written at destruction
    bool inLayout_ = false;
    GtkWindow* owner_ = nullptr;
    WindowKind kind_ = WindowKind::Normal;
    std::vector<Control*> natives_;
    Size shapeSize_;
    bool shapeZoomed_ = false;
};

}  // namespace Lumoba::UI
