// The GTK view of the settings dialog, in this process, on a private Xvfb display: what it
// shows, how user changes reach the model, saving and closing.
#include "settings/gtk/settings_view.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "settings_fixture.h"
#include "x_test_display.h"

// Caches that these system libraries keep until process exit (cairo's shows when the Settings
// page has been drawn).
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this hook by its exact C name. Each line of the string is one rule: a leak
  // is dropped when its allocation stack passes through a module whose name matches, so leaks with
  // no such frame are still reported.
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libcairo.so\n";
}

namespace {

// One Xvfb display and one GTK initialisation for the whole program.
class GtkDisplay : public ::testing::Environment {
 public:
  // The order matters. The server has to run before its display name can be exported, and the
  // variables have to be set before gtk_init_check, because GTK and GDK read them while starting.
  // A failed ASSERT returns early and leaves ready false.
  void SetUp() override {
    xvfb_ = std::make_unique<host_testing::XvfbServer>();
    ASSERT_TRUE(xvfb_->running());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    setenv("WAYLAND_DISPLAY", "", 1);
    // Keeps GTK 3 from starting its accessibility bridge, which would otherwise look for a D-Bus
    // session the test does not provide.
    setenv("NO_AT_BRIDGE", "1", 1);
    // The dialog draws no GL, but GDK probes GLX at display start, which on Xvfb loads Mesa's
    // software driver; the driver keeps an allocation that leak checking then reports against a
    // module already unloaded by gdk_display_close (so no suppression can name it).
    setenv("GDK_GL", "disable", 1);
    // Unlike gtk_init, which ends the process when no display can be opened, this call returns
    // FALSE, and the fixture can then fail with a readable message.
    ready = gtk_init_check(nullptr, nullptr);
  }
  // The GDK connection is closed while the server still runs, because GDK treats a lost X
  // connection as fatal and exits the process. Without a successful start there is no connection
  // to close.
  void TearDown() override {
    if (ready) gdk_display_close(gdk_display_get_default());
    xvfb_.reset();
  }
  // Static because the fixtures have no pointer to the environment object; SetUp of each view test
  // reads it here.
  static inline bool ready = false;

 private:
  // Held by pointer so that the server starts in SetUp, not during static initialisation, and can
  // be stopped at the right point in TearDown.
  std::unique_ptr<host_testing::XvfbServer> xvfb_;
};

// The variable exists to make the registration run during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so it must not be deleted here.
const auto* const display = ::testing::AddGlobalTestEnvironment(new GtkDisplay);

// Runs the main loop until nothing is queued, so that signal effects, redraws and idle callbacks
// have happened before a test looks at the result. It does not wait for timers that are not yet
// due.
void settle() {
  while (gtk_events_pending()) gtk_main_iteration();
}

class SettingsViewTest : public host_testing::SettingsFixture {
 protected:
  // The plug-in files are laid down before the form is opened and loaded, so that both can appear
  // in its list. The window is shown directly instead of through run(), which would block in the
  // main loop until the window closes.
  void SetUp() override {
    // A view may be created only after GTK is initialised. When this fails the test body is
    // skipped, but TearDown still runs; resetting the null view_ is harmless.
    ASSERT_TRUE(GtkDisplay::ready) << "GTK could not open the test display";
    for (const char* name : {"Alpha.dll", "Beta.dll"})
      addPluginFile(std::string("WinAmp Plugins/") + name);
    form_ = openForm();
    form_->LoadSettings(true);
    view_ = std::make_unique<host::SettingsView>(*form_);
    gtk_widget_show(view_->window());
    settle();
  }
  // The view goes first because it is bound to the form, which must still exist. The events left
  // by destroying the window are then drained so they do not run into the next test.
  void TearDown() override {
    view_.reset();
    settle();
  }

  // A missing name is recorded as a failure but does not stop the test, since a fatal ASSERT
  // cannot be used in a function that returns a value. The caller then gets null.
  GtkWidget* widget(const char* name) {
    GtkWidget* found = view_->find(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // GTK returns a newly allocated string that the caller must free, or null when no entry is
  // active. Null becomes an empty string here, and g_free accepts null.
  std::string activeText(const char* combo) {
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(widget(combo)));
    std::string result = text ? text : "";
    g_free(text);
    return result;
  }

  // Declared before view_ so that, with members destroyed in reverse order, the form outlives the
  // view even without TearDown.
  std::unique_ptr<host::TFormSettings> form_;
  std::unique_ptr<host::SettingsView> view_;
};

TEST_F(SettingsViewTest, ShowsTheModel) {
  GtkWindow* window = GTK_WINDOW(view_->window());
  EXPECT_STREQ(gtk_window_get_title(window), "Kelvara Settings");
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 528);
  EXPECT_EQ(height, 333);

  GtkNotebook* pages = GTK_NOTEBOOK(widget("PageControl1"));
  ASSERT_EQ(gtk_notebook_get_n_pages(pages), 2);
  EXPECT_EQ(gtk_notebook_get_current_page(pages), 0);
  EXPECT_STREQ(gtk_notebook_get_tab_label_text(pages, gtk_notebook_get_nth_page(pages, 0)),
               " Select plugin ");
  EXPECT_STREQ(gtk_notebook_get_tab_label_text(pages, gtk_notebook_get_nth_page(pages, 1)),
               " Settings ");

  struct Caption {
    const char* widget;
    const char* text;
  };
  for (const Caption& c : {Caption{"Label7", "Note: Most plugins don't support more then stereo audio output mode."},
                           Caption{"Label1", "Audio device:"},
                           Caption{"Label5", "Audio channel used for visualization:"},
                           Caption{"Label2", "Display number for visualisation:"}}) {
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget(c.widget))), c.text) << c.widget;
  }
  // Check boxes and radio buttons derive from GtkButton, so one getter serves all six.
  for (const Caption& c : {Caption{"ButtonConfig", "Config..."}, Caption{"Button1", "Save And Close"},
                           Caption{"RadioButtonDirectSound", "Direct Sound:"},
                           Caption{"RadioButtonWASAPI", "WASAPI:"},
                           Caption{"CheckBoxBlank", "Blank other displays"},
                           Caption{"CheckBoxNormaliseLevel", "Follow the music, not the volume"}}) {
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget(c.widget))), c.text) << c.widget;
  }
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(widget("GroupBoxPlugins"))), " Available plugins: ");
  // Only the folder is searched for, because the path depends on where the test's program folder
  // lies.
  EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(widget("Label3")))).find(programFolder + "Plugins/"),
            std::string::npos);

  GtkTreeView* list = GTK_TREE_VIEW(widget("ListViewPlugins"));
  // Fatal, because the checks below fetch columns 0 and 1 and need both to exist.
  ASSERT_EQ(gtk_tree_view_get_n_columns(list), 2);
  EXPECT_STREQ(gtk_tree_view_column_get_title(gtk_tree_view_get_column(list, 0)),
               "Visualization Plugin Name");
  EXPECT_EQ(gtk_tree_view_column_get_fixed_width(gtk_tree_view_get_column(list, 0)), 320);
  EXPECT_STREQ(gtk_tree_view_column_get_title(gtk_tree_view_get_column(list, 1)), "Type");
  EXPECT_EQ(gtk_tree_view_column_get_fixed_width(gtk_tree_view_get_column(list, 1)), 150);
  // A null parent counts the top-level rows: one each for Alpha.dll and Beta.dll.
  EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(list), nullptr), 2);

  // The fresh system: WASAPI with the default device, monitor 1, blanking on, first plug-in.
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget("RadioButtonWASAPI"))));
  EXPECT_EQ(activeText("ComboBoxWASAPIDevice"), "Monitor of Speakers");
  EXPECT_EQ(activeText("ComboBoxDevice"), "Default audio device");
  EXPECT_FALSE(gtk_widget_get_sensitive(widget("ComboBoxDevice")));
  EXPECT_FALSE(gtk_widget_get_sensitive(widget("ComboBoxChannel")));
  EXPECT_TRUE(gtk_widget_get_sensitive(widget("ComboBoxWASAPIDevice")));
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(widget("SpinEditDisplayNumber"))), 1);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget("CheckBoxBlank"))));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget("CheckBoxNormaliseLevel"))));
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(list)), 1);
  EXPECT_TRUE(gtk_widget_get_sensitive(widget("ButtonConfig"))) << "a Winamp-kind plug-in";
}

// The GTK setters emit the same change signals as user input, so the view's own handlers carry
// each change to the model.
TEST_F(SettingsViewTest, UserChangesReachTheModel) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("RadioButtonDirectSound")), TRUE);
  settle();
  EXPECT_TRUE(form_->RadioButtonDirectSound.Checked());
  EXPECT_FALSE(form_->RadioButtonWASAPI.Checked());
  EXPECT_TRUE(gtk_widget_get_sensitive(widget("ComboBoxChannel")));
  EXPECT_FALSE(gtk_widget_get_sensitive(widget("ComboBoxWASAPIDevice")));

  gtk_combo_box_set_active(GTK_COMBO_BOX(widget("ComboBoxChannel")), 2);
  settle();
  EXPECT_EQ(form_->ComboBoxChannel.ItemIndex(), 2);
  EXPECT_TRUE(fake.recordDevices[0].inputs[2].on) << "the input is switched at once";
  EXPECT_FALSE(fake.recordDevices[0].inputs[1].on);

  gtk_combo_box_set_active(GTK_COMBO_BOX(widget("ComboBoxDevice")), 2);
  settle();
  // Combo index 2 arrives as device 1, because the list also holds the "Default audio device"
  // entry. The whole vector is compared, so the earlier radio and channel changes must not have
  // made such a call.
  EXPECT_EQ(fake.setDeviceCalls, (std::vector<int>{1}));
  EXPECT_EQ(activeText("ComboBoxChannel"), "Headset Microphone") << "inputs listed again";

  gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget("SpinEditDisplayNumber")), 3);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("CheckBoxBlank")), FALSE);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("CheckBoxNormaliseLevel")), FALSE);
  // The path counts from zero, so 1 is the second row, and -1 ends the argument list. Selecting
  // does not take ownership of the path, which is why it is freed afterwards.
  GtkTreePath* second = gtk_tree_path_new_from_indices(1, -1);
  gtk_tree_selection_select_path(
      gtk_tree_view_get_selection(GTK_TREE_VIEW(widget("ListViewPlugins"))), second);
  gtk_tree_path_free(second);
  settle();
  EXPECT_EQ(form_->SpinEditDisplayNumber.Value(), 3);
  EXPECT_FALSE(form_->CheckBoxBlank.Checked);
  EXPECT_FALSE(form_->CheckBoxNormaliseLevel.Checked);
  EXPECT_EQ(form_->ListViewPlugins.ItemIndex(), 1);
  EXPECT_TRUE(readSettings().empty()) << "nothing saved yet";
}

// On the "Settings" page, choosing a capture method (a click, or an arrow key moving between
// the radio buttons) or a device keeps that page on screen; the model knows the user's page.
TEST_F(SettingsViewTest, TheSettingsPageStaysWhileItsControlsAreUsed) {
  GtkNotebook* notebook = GTK_NOTEBOOK(widget("PageControl1"));
  gtk_notebook_set_current_page(notebook, 1);  // what a click on the tab does
  settle();
  ASSERT_EQ(form_->PageControl1.ActivePageIndex, 1);
  // The model starts on WASAPI, so each of the three steps really switches the method. Activating
  // a radio button that is already active would emit no signal and test nothing.
  for (const char* radio :
       {"RadioButtonDirectSound", "RadioButtonWASAPI", "RadioButtonDirectSound"}) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget(radio)), TRUE);
    settle();
    EXPECT_EQ(gtk_notebook_get_current_page(notebook), 1) << radio;
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(widget("ComboBoxDevice")), 2);
  settle();
  EXPECT_EQ(gtk_notebook_get_current_page(notebook), 1);
  // Back on the plug-ins, showing the model again keeps that page.
  gtk_notebook_set_current_page(notebook, 0);
  settle();
  EXPECT_EQ(form_->PageControl1.ActivePageIndex, 0);
  // The refresh shows the model's page, so this holds only if the model has followed the user back
  // to page 0.
  view_->refresh();
  EXPECT_EQ(gtk_notebook_get_current_page(notebook), 0);
}

// The shuffle's controls below the plug-in list and the ticks in its first column, both ways.
TEST_F(SettingsViewTest, TheShuffleAndTheTicksFollowTheModelAndTheUser) {
  struct Caption {
    const char* widget;
    const char* text;
  };
  for (const Caption& c : {Caption{"CheckBoxChangePlugin", "Change plug-in every"},
                           Caption{"RadioButtonChangeAmongAll", "among all plug-ins"},
                           Caption{"RadioButtonChangeAmongTicked", "among the ticked plug-ins"}}) {
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget(c.widget))), c.text) << c.widget;
  }
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget("LabelChangeMinutes"))), "minutes");
  GtkSpinButton* minutes = GTK_SPIN_BUTTON(widget("SpinEditChangeMinutes"));
  double low = 0, high = 0;
  gtk_spin_button_get_range(minutes, &low, &high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 60);
  EXPECT_EQ(gtk_spin_button_get_value_as_int(minutes), 5);
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget("CheckBoxChangePlugin"))));
  EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(minutes))) << "off until the box is ticked";
  EXPECT_FALSE(gtk_widget_get_sensitive(widget("RadioButtonChangeAmongTicked")));

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("CheckBoxChangePlugin")), TRUE);
  settle();
  EXPECT_TRUE(form_->CheckBoxChangePlugin.Checked);
  EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(minutes)));
  EXPECT_TRUE(gtk_widget_get_sensitive(widget("RadioButtonChangeAmongTicked")));
  gtk_spin_button_set_value(minutes, 20);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("RadioButtonChangeAmongTicked")), TRUE);
  settle();
  EXPECT_EQ(form_->SpinEditChangeMinutes.Value(), 20);
  EXPECT_TRUE(form_->RadioButtonChangeAmongTicked.Checked());
  EXPECT_FALSE(form_->RadioButtonChangeAmongAll.Checked());

  // A click on the second row's tick, as the toggle cell reports it.
  GtkTreeView* list = GTK_TREE_VIEW(widget("ListViewPlugins"));
  // The list is newly allocated and must be freed, but the renderers in it still belong to the
  // column.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(gtk_tree_view_get_column(list, 0)));
  ASSERT_NE(cells, nullptr);
  ASSERT_TRUE(GTK_IS_CELL_RENDERER_TOGGLE(cells->data)) << "the tick comes before the name";
  // The signal's argument is the row's tree path as text, so "1" means the second row. The
  // handlers run before this call returns.
  g_signal_emit_by_name(cells->data, "toggled", "1");
  g_list_free(cells);
  settle();
  EXPECT_FALSE(form_->ListViewPlugins.Items[0].Checked);
  EXPECT_TRUE(form_->ListViewPlugins.Items[1].Checked);
  // Reads the tick from column 2 of the list's data model, which is numbered separately from the
  // view's visible columns. The target must be a gboolean, as GTK writes an int-sized value
  // through the pointer.
  const auto shownTick = [&](int row) {
    GtkTreeIter iter;
    gboolean ticked = FALSE;
    GtkTreeModel* model = gtk_tree_view_get_model(list);
    EXPECT_TRUE(gtk_tree_model_iter_nth_child(model, &iter, nullptr, row));
    gtk_tree_model_get(model, &iter, 2, &ticked, -1);
    return ticked == TRUE;
  };
  EXPECT_TRUE(shownTick(1));
  EXPECT_EQ(form_->ListViewPlugins.ItemIndex(), 0) << "a tick is not a selection";

  // The program's changes are shown again.
  form_->ListViewPlugins.Items[0].Checked = true;
  form_->ListViewPlugins.Items[1].Checked = false;
  form_->CheckBoxChangePlugin.Checked = false;
  // The test calls the click handler itself, as no widget was clicked, and then refreshes to bring
  // the new state to the screen.
  form_->CheckBoxChangePluginClick();
  view_->refresh();
  EXPECT_TRUE(shownTick(0));
  EXPECT_FALSE(shownTick(1));
  EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(minutes)));

  gtk_button_clicked(GTK_BUTTON(widget("Button1")));
  settle();
  const std::string saved = readSettings();
  // Searching for one joined string also checks the order of the lines. Switching the shuffle off
  // keeps its minutes and choice (20 and 1). Only Alpha is ticked by now, and the space in its
  // path is written as %20.
  EXPECT_NE(saved.find("Change plugin=0\nChange every minutes=20\nChange among ticked=1\n"
                       "Ticked plugins=WinAmp%20Plugins/Alpha.dll\n"),
            std::string::npos)
      << saved;
}

TEST_F(SettingsViewTest, SaveAndCloseSavesAndCloses) {
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget("SpinEditDisplayNumber")), 2);
  gtk_button_clicked(GTK_BUTTON(widget("Button1")));
  settle();
  // The view object outlives its window, and window() returns null once it has closed.
  EXPECT_EQ(view_->window(), nullptr);
  EXPECT_TRUE(view_->saved());
  const std::string saved = readSettings();
  // The file counts displays from zero while the dialog counts from one, so the 2 entered above is
  // saved as 1.
  EXPECT_NE(saved.find("Display number=1\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ActivePlugin=Alpha\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Audio device WASAPI=Monitor of Speakers\n"), std::string::npos) << saved;
}

TEST_F(SettingsViewTest, CloseButtonLeavesTheFileUnchanged) {
  const std::string before = "[Settings]\nDisplay number=0\nUse WASAPI=1\n";
  // Written after SetUp has loaded the model, so the form does not hold these values. Any save
  // would replace the text, which the last check compares in full.
  writeSettings(before);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget("SpinEditDisplayNumber")), 4);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("RadioButtonDirectSound")), TRUE);
  settle();
  // GTK delivers the close request from the main loop, not inside this call, so the window is gone
  // only after settle().
  gtk_window_close(GTK_WINDOW(view_->window()));  // what the title bar's close button does
  settle();
  EXPECT_EQ(view_->window(), nullptr);
  EXPECT_FALSE(view_->saved());
  EXPECT_EQ(readSettings(), before);
}

}  // namespace
