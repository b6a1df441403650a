#include "frame/folder_picker.h"

#include <memory>

#include "platform/gobject_ptr.h"
#include "ui/callback_guard.h"

namespace Lumoba::Frame {

namespace {

struct RunState {
    GMainLoop* loop = nullptr;
    gint response = GTK_RESPONSE_CANCEL;
    bool answered = false;
};

void response_cb(GtkNativeDialog*, gint response, gpointer data) {
    UI::GuardCallback("FolderPicker response_cb", [data, response] {
        auto* state = static_cast<RunState*>(data);
        state->response = response;
        state->answered = true;
        g_main_loop_quit(state->loop);
    });
}

}  // namespace

FolderPicker::FolderPicker(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

std::optional<std::string> FolderPicker::PickFolder(std::string_view title) {
    // A second request while one chooser is open (a double click on the page's
    // button) is dropped instead of stacking choosers.
    if (open_) return std::nullopt;
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    const std::string titleText(title);
    Platform::GObjectPtr<GtkFileChooserNative> chooser(gtk_file_chooser_native_new(
        titleText.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "选择", "取消"));
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser.get());
    gtk_file_chooser_set_local_only(fc, TRUE);
    gtk_file_chooser_set_create_folders(fc, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);

    // Our own nested loop rather than gtk_native_dialog_run, so the response
    // handler is disconnected before the chooser goes, whatever ends the loop.
    std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                  &g_main_loop_unref);
    RunState state{loop.get()};
    const gulong handler =
        g_signal_connect(chooser.get(), "response", G_CALLBACK(response_cb), &state);
    open_ = true;
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.get()));
    if (onShown_) onShown_(chooser.get());
    if (!state.answered) g_main_loop_run(loop.get());
    g_signal_handler_disconnect(chooser.get(), handler);
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser.get()));
    open_ = false;

    if (state.response != GTK_RESPONSE_ACCEPT) return std::nullopt;
    g_autofree gchar* path = gtk_file_chooser_get_filename(fc);
    if (!path) return std::nullopt;  // not a local file
    std::string folder(path);
    if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return std::nullopt;
    return folder;
}

}  // namespace Lumoba::Frame
