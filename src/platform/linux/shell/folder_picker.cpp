/*
 * Shows the chooser without blocking: pick_folder puts the dialog and the callback in a heap
 * PickerRun, and on_response takes it back, reads the path and reports it.
 */
#include "platform/linux/shell/folder_picker.h"

#include <filesystem>
#include <memory>

#include "platform/linux/shell/gobject_ptr.h"

namespace vorlek::linux_platform {

namespace {
struct PickerRun {
  GtkFileChooserNative* chooser;
  std::function<void(std::optional<std::string>)> done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Owns the run from here, so it is freed on every way out; the response must therefore be
  // handled only once.
  std::unique_ptr<PickerRun> run(static_cast<PickerRun*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (path) chosen = path.get();
  }
  // Moved out first so that the dialog's reference is already dropped when the callback runs.
  auto done = std::move(run->done);
  g_object_unref(run->chooser);
  done(std::move(chosen));
}
}  // namespace

void pick_folder(GtkWindow* parent, const std::string& start, std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                              nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // A folder that does not exist yet (a history folder before the first save) opens its
  // nearest existing parent instead of the chooser's list of recent files.
  std::error_code ec;
  // With only /home/a existing, /home/a/x/y is tried, then /home/a/x, then /home/a is used. An
  // empty start skips the loop.
  for (std::filesystem::path folder = start; !folder.empty(); folder = folder.parent_path()) {
    if (std::filesystem::is_directory(folder, ec)) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
      break;
    }
    // The root is its own parent, so without this the walk would never end.
    if (folder == folder.parent_path()) break;
  }
  auto* run = new PickerRun{chooser, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace vorlek::linux_platform
