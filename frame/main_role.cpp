#include "frame/main_role.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "app/browser_process_launcher.h"
#include "app/core_instance.h"
#include "frame/page_host.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "service/service_endpoints.h"

namespace Lumoba::Frame {

namespace {

using namespace Platform;

// A plain window with a page area that hosts the home tab's page. It is the
// smallest frame that shows the process architecture working end to end.
class SkeletonFrame {
  public:
    explicit SkeletonFrame(const std::string& startUrl) : startUrl_(startUrl) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), "LumobaBox");
        gtk_window_set_default_size(GTK_WINDOW(window_), 1100, 700);
        auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        auto* header = gtk_label_new("LumobaBox");
        gtk_widget_set_size_request(header, -1, 40);
        area_ = gtk_fixed_new();
        gtk_box_pack_start(GTK_BOX(box), header, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), area_, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window_), box);
        g_signal_connect(window_, "destroy", G_CALLBACK(destroy_cb), nullptr);
        g_signal_connect(area_, "size-allocate", G_CALLBACK(area_size_cb), this);
        host_ = std::make_unique<PageHost>(GTK_FIXED(area_));
        hwnd_ = CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); });
    }

    void Show() {
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
        gtk_widget_show_all(window_);
        App::StartBrowserProcess(startUrl_, 0, hwnd_);
    }

    void Close() { gtk_widget_destroy(window_); }

  private:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == Protocol::WM_LUMOBA_REGISTER_TAB) {
            ReplyMessage(0);
            const int tabId = LOWORD(static_cast<std::uint64_t>(lParam));
            if (host_->Attach(static_cast<HWND>(wParam))) {
                g_debug("tab %d registered: web window %#llx", tabId,
                        static_cast<unsigned long long>(wParam));
                PlacePage();
            }
            return 0;
        }
        return 0;
    }

    void PlacePage() {
        GtkAllocation a;
        gtk_widget_get_allocation(area_, &a);
        host_->Place(RECT{0, 0, a.width, a.height});
    }

    static void area_size_cb(GtkWidget*, GdkRectangle*, gpointer self) {
        static_cast<SkeletonFrame*>(self)->PlacePage();
    }
    static void destroy_cb(GtkWidget*, gpointer) { gtk_main_quit(); }

    std::string startUrl_;
    GtkWidget* window_ = nullptr;
    GtkWidget* area_ = nullptr;
    std::unique_ptr<PageHost> host_;
    HWND hwnd_ = 0;
};

gboolean OnTerminate_cb(gpointer frame) {
    static_cast<SkeletonFrame*>(frame)->Close();
    return G_SOURCE_REMOVE;
}

int RunMain(App::Core_Instance& instance) {
    g_setenv("GDK_BACKEND", "x11", TRUE);  // pages are embedded with XEmbed
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "LumobaBox: cannot open the display\n");
        return 1;
    }
    AttachThreadToMainContext();
    const std::string start = instance.startUrl.empty()
                                  ? Service::ServiceUrl(Service::kHomePagePath)
                                  : instance.startUrl;
    SkeletonFrame frame(start);
    // SIGTERM and SIGINT close the window as the user would, so it saves what it saves.
    g_unix_signal_add(SIGTERM, OnTerminate_cb, &frame);
    g_unix_signal_add(SIGINT, OnTerminate_cb, &frame);
    frame.Show();
    gtk_main();
    return 0;
}

}  // namespace

void RegisterMainRole() { App::Core_Instance::SetRoleRunner(App::RoleMain, RunMain); }

}  // namespace Lumoba::Frame
