/*
 * Shows a TFormSettings in a GTK window and carries the user's changes back to it. The model holds
 * the state: a widget signal goes through userChange, which alters the model, runs its handler and
 * then calls refresh to show the whole model again. Setting widgets from refresh emits the same
 * signals, so the updating flag keeps them from being taken for user changes. GTK must be
 * initialised before a view is made, and the model must outlive the view, whose destructor still
 * writes to it. The window owns the widgets in it; once it is destroyed, the null window pointer
 * tells the other methods to leave them alone.
 */
#include "settings/gtk/settings_view.h"

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace host {

namespace {

// The dialog was laid out for an 8 pt face; larger text would not fit its 528 x 333 pixels.
constexpr const char* DialogStyle = "* { font-family: Sans; font-size: 8pt; }";
constexpr int Spacing = 4;  // pixels between controls

// Columns of the plug-in list's store; the tick is shown in the name's column, before the name,
// as a list with check boxes shows it.
enum PluginColumns { ColumnCaption, ColumnKind, ColumnTicked, StoreColumns };
// The shown columns have the same numbers as the first two columns of the store. ColumnTicked lies
// beyond them because it is drawn inside column 0.
constexpr size_t ShownColumns = 2;

// The style is attached to the screen, not to one window, so once per process is enough; a second
// view would otherwise add the same provider again.
void applyDialogStyle() {
  static bool applied = false;
  if (applied) return;
  applied = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, DialogStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference to the provider, so the one from creation is given up here.
  g_object_unref(provider);
}

// Sets the name that SettingsView::find searches for and returns the widget, so that it can wrap a
// constructor call.
GtkWidget* named(GtkWidget* widget, const char* name) {
  gtk_widget_set_name(widget, name);
  return widget;
}

GtkWidget* label(const TLabel& control, const char* name) {
  GtkWidget* widget = named(gtk_label_new(control.Caption.c_str()), name);
  gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
  if (control.WordWrap) {
    gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
    // Without a width limit, a wrapping label still asks for the room of its whole text on one
    // line, which would widen the dialog.
    gtk_label_set_max_width_chars(GTK_LABEL(widget), 60);
  }
  return widget;
}

// A drop-down list that shortens long device names instead of widening the dialog.
GtkWidget* dropDown(const char* name) {
  GtkWidget* widget = named(gtk_combo_box_text_new(), name);
  // The text renderer is created by the combo box, so it has to be fetched to be changed. The list
  // returned is ours to free, but the renderers in it belong to the combo box.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
  for (GList* cell = cells; cell; cell = cell->next)
    g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, "width-chars", 24, nullptr);
  g_list_free(cells);
  gtk_widget_set_hexpand(widget, TRUE);
  return widget;
}

// Puts a drop-down list in line with its control. shown remembers the items last put into the
// widget, so the rows are rebuilt only when the model's items differ from it.
void showItems(GtkWidget* widget, const TComboBox& control, std::vector<std::string>& shown) {
  if (shown != control.Items) {
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widget));
    for (const std::string& item : control.Items)
      gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), item.c_str());
    shown = control.Items;
  }
  // This comes after the rebuild, because removing the rows also drops the active one. An index of
  // -1 shows no selection.
  gtk_combo_box_set_active(GTK_COMBO_BOX(widget), control.ItemIndex());
  gtk_widget_set_sensitive(widget, control.Enabled);
}

// Searches depth first and stops at the first widget with the name; found stays null when there is
// none.
void findNamed(GtkWidget* widget, const char* name, GtkWidget*& found) {
  if (found) return;
  if (g_strcmp0(gtk_widget_get_name(widget), name) == 0) {
    found = widget;
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  // The C callback gets a single pointer, so the name and the result travel in one struct. It can
  // live on the stack because gtk_container_forall returns only after visiting the children. found
  // refers to the caller's variable, so a match deep in the tree ends the search at the levels
  // above too.
  struct Search {
    const char* name;
    GtkWidget*& found;
  } search{name, found};
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        findNamed(child, s->name, s->found);
      },
      &search);
}

}  // namespace

// Holds the widgets and the state of the view. The widget pointers are not owning: they are valid
// while window is not null. Signal handlers receive the address of this object, so it must stay in
// place until the window is destroyed.
struct SettingsView::Widgets {
  explicit Widgets(TFormSettings& model) : form(model) {}

  TFormSettings& form;
  GtkWidget* window = nullptr;
  GtkWidget* notebook = nullptr;
  GtkWidget* buttonConfig = nullptr;
  GtkWidget* checkChange = nullptr;
  GtkWidget* spinChange = nullptr;
  GtkWidget* labelChange = nullptr;
  GtkWidget* radioAmongAll = nullptr;
  GtkWidget* radioAmongTicked = nullptr;
  GtkWidget* tree = nullptr;
  // Kept alive by the tree view, which holds the reference.
  GtkListStore* plugins = nullptr;
  GtkWidget* radioDirectSound = nullptr;
  GtkWidget* radioWASAPI = nullptr;
  GtkWidget* radioNeither = nullptr;  // never shown: lets the group show no choice at all
  GtkWidget* comboDevice = nullptr;
  GtkWidget* comboWASAPI = nullptr;
  GtkWidget* label5 = nullptr;
  GtkWidget* comboChannel = nullptr;
  GtkWidget* spin = nullptr;
  GtkWidget* checkBlank = nullptr;
  GtkWidget* checkNormaliseLevel = nullptr;
  GtkWidget* button1 = nullptr;

  bool updating = false;  // the view is showing the model: widget signals are not user changes
  // Set when the model closes the dialog after saving; closing the window in another way leaves it
  // false.
  bool saved = false;
  // What each drop-down list shows now, compared with the model's items by showItems.
  std::vector<std::string> shownDevices, shownWASAPIDevices, shownInputs;
  // Caption and kind of each row in the plug-in list. Ticks are not part of it, so a changed tick
  // does not rebuild the list.
  std::vector<std::pair<std::string, std::string>> shownPlugins;

  void build();
  GtkWidget* buildPluginPage();
  GtkWidget* buildShuffleRows();
  GtkWidget* buildSettingsPage();
  void refresh();
  // Runs a user change on the model, then shows the model again.
  void userChange(const std::function<void()>& change) {
    // refresh sets the widgets one after another. Without this return, a signal from one of them
    // would start a nested refresh or write a half-updated screen back to the model.
    if (updating) return;
    change();
    // A handler may change more than the control that was used; choosing WASAPI, for example,
    // disables the recording device list.
    refresh();
  }
};

// Builds the page with the plug-in list, the shuffle rows and the note. The rows are filled later,
// by refresh.
GtkWidget* SettingsView::Widgets::buildPluginPage() {
  GtkWidget* frame = named(gtk_frame_new(form.GroupBoxPlugins.Caption.c_str()), "GroupBoxPlugins");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, Spacing);
  gtk_container_set_border_width(GTK_CONTAINER(box), Spacing);
  gtk_container_add(GTK_CONTAINER(frame), box);

  // The types must follow the order of PluginColumns: caption, kind, ticked.
  plugins = gtk_list_store_new(StoreColumns, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_BOOLEAN);
  tree = named(gtk_tree_view_new_with_model(GTK_TREE_MODEL(plugins)), "ListViewPlugins");
  // The tree view has taken its own reference, so dropping ours lets the store go away together
  // with the tree.
  g_object_unref(plugins);
  // Stops at whichever is smaller, the model's column count or the columns the store has text for.
  for (size_t i = 0; i < form.ListViewPlugins.Columns.size() && i < ShownColumns; ++i) {
    const TListColumn& column = form.ListViewPlugins.Columns[i];
    GtkTreeViewColumn* view = gtk_tree_view_column_new();
    gtk_tree_view_column_set_title(view, column.Caption.c_str());
    if (i == 0 && form.ListViewPlugins.Checkboxes) {
      GtkCellRenderer* tick = gtk_cell_renderer_toggle_new();
      gtk_tree_view_column_pack_start(view, tick, FALSE);
      gtk_tree_view_column_add_attribute(view, tick, "active", ColumnTicked);
      // The toggle renderer only reports a click; it does not change the store. The handler flips
      // the tick in the model, and refresh then writes it to the row, so the box on screen follows
      // the model.
      g_signal_connect(tick, "toggled", G_CALLBACK(+[](GtkCellRendererToggle*, gchar* path, gpointer data) {
                         auto* self = static_cast<Widgets*>(data);
                         self->userChange([&] {
                           GtkTreePath* row = gtk_tree_path_new_from_string(path);
                           // The path is the row number as text, so "3" gives index 3. A path that
                           // cannot be parsed gives -1, which the range check below rejects.
                           const int index = row ? gtk_tree_path_get_indices(row)[0] : -1;
                           if (row) gtk_tree_path_free(row);
                           auto& items = self->form.ListViewPlugins.Items;
                           if (index >= 0 && static_cast<size_t>(index) < items.size())
                             items[index].Checked = !items[index].Checked;
                         });
                       }),
                       this);
    }
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_tree_view_column_pack_start(view, text, TRUE);
    // Store column i feeds view column i, which is why captions and kinds come first in the store.
    gtk_tree_view_column_add_attribute(view, text, "text", static_cast<int>(i));
    // With fixed sizing the width comes from the model, so a long plug-in name does not widen the
    // column.
    gtk_tree_view_column_set_sizing(view, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(view, column.Width);
    gtk_tree_view_column_set_resizable(view, TRUE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(tree), view);
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(tree));
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  g_signal_connect(selection, "changed", G_CALLBACK(+[](GtkTreeSelection* s, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       GtkTreeModel* model = nullptr;
                       GtkTreeIter iter;
                       int index = -1;
                       // The store is a flat list in the model's order, so the first index of the
                       // path is the item's index. With no row selected, index stays -1 and
                       // SelectPlugin clears the model's selection.
                       if (gtk_tree_selection_get_selected(s, &model, &iter)) {
                         GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
                         index = gtk_tree_path_get_indices(path)[0];
                         gtk_tree_path_free(path);
                       }
                       self->form.SelectPlugin(index);
                     });
                   }),
                   this);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scrolled), tree);
  gtk_widget_set_vexpand(scrolled, TRUE);
  gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
  // This call also sets the shuffle widgets' pointers, which refresh uses without a null check.
  gtk_box_pack_start(GTK_BOX(box), buildShuffleRows(), FALSE, FALSE, 0);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, Spacing);
  gtk_box_pack_start(GTK_BOX(row), label(form.Label7, "Label7"), TRUE, TRUE, 0);
  // "Config..." has no action.
  buttonConfig = named(gtk_button_new_with_label(form.ButtonConfig.Caption.c_str()), "ButtonConfig");
  gtk_box_pack_end(GTK_BOX(row), buttonConfig, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  gtk_container_set_border_width(GTK_CONTAINER(frame), Spacing);
  return frame;
}

// "Change plug-in every" [minutes] "minutes", and below it the plug-ins to change among.
GtkWidget* SettingsView::Widgets::buildShuffleRows() {
  checkChange = named(gtk_check_button_new_with_label(form.CheckBoxChangePlugin.Caption.c_str()),
                      "CheckBoxChangePlugin");
  // The limits come from the model, so the arrows stop where SetValue would clamp.
  spinChange = named(gtk_spin_button_new_with_range(form.SpinEditChangeMinutes.MinValue,
                                                    form.SpinEditChangeMinutes.MaxValue, 1),
                     "SpinEditChangeMinutes");
  labelChange = label(form.LabelChangeMinutes, "LabelChangeMinutes");
  // A null group starts a new radio group, and the second button joins it through the first. It is
  // separate from the group on the settings page.
  radioAmongAll = named(gtk_radio_button_new_with_label(nullptr, form.RadioButtonChangeAmongAll.Caption.c_str()),
                        "RadioButtonChangeAmongAll");
  radioAmongTicked = named(gtk_radio_button_new_with_label_from_widget(
                               GTK_RADIO_BUTTON(radioAmongAll),
                               form.RadioButtonChangeAmongTicked.Caption.c_str()),
                           "RadioButtonChangeAmongTicked");
  GtkWidget* every = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, Spacing);
  gtk_box_pack_start(GTK_BOX(every), checkChange, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(every), spinChange, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(every), labelChange, FALSE, FALSE, 0);
  GtkWidget* among = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2 * Spacing);
  // Indents the two choices by 6 * 4 = 24 pixels, to show that they belong to the check box above.
  gtk_widget_set_margin_start(among, 6 * Spacing);
  gtk_box_pack_start(GTK_BOX(among), radioAmongAll, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(among), radioAmongTicked, FALSE, FALSE, 0);
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(rows), every, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(rows), among, FALSE, FALSE, 0);

  g_signal_connect(checkChange, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       self->form.CheckBoxChangePlugin.Checked = gtk_toggle_button_get_active(button);
                       // Setting Checked alone would leave the minutes and the choices in their
                       // old enabled state.
                       self->form.CheckBoxChangePluginClick();
                     });
                   }),
                   this);
  g_signal_connect(spinChange, "value-changed", G_CALLBACK(+[](GtkSpinButton* button, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       self->form.SpinEditChangeMinutes.SetValue(gtk_spin_button_get_value_as_int(button));
                     });
                   }),
                   this);
  // One handler serves both buttons, and the leading + turns the lambda into the plain function
  // pointer that G_CALLBACK needs.
  auto onAmong = +[](GtkToggleButton* button, gpointer data) {
    auto* self = static_cast<Widgets*>(data);
    // A click makes two buttons emit "toggled": the one going off and the one coming on. Only the
    // latter is handled, since checking it in the model unchecks its sibling.
    if (!gtk_toggle_button_get_active(button)) return;
    self->userChange([&] {
      (GTK_WIDGET(button) == self->radioAmongTicked ? self->form.RadioButtonChangeAmongTicked
                                                    : self->form.RadioButtonChangeAmongAll)
          .SetChecked(true);
    });
  };
  g_signal_connect(radioAmongAll, "toggled", G_CALLBACK(onAmong), this);
  g_signal_connect(radioAmongTicked, "toggled", G_CALLBACK(onAmong), this);
  return rows;
}

// Builds the page with the capture method, its device lists and the display options. Its initial
// values come from refresh, after the signals are connected.
GtkWidget* SettingsView::Widgets::buildSettingsPage() {
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), Spacing);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 2 * Spacing);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 2 * Spacing);

  radioDirectSound = named(gtk_radio_button_new_with_label(nullptr, form.RadioButtonDirectSound.Caption.c_str()),
                           "RadioButtonDirectSound");
  radioWASAPI = named(gtk_radio_button_new_with_label_from_widget(
                          GTK_RADIO_BUTTON(radioDirectSound), form.RadioButtonWASAPI.Caption.c_str()),
                      "RadioButtonWASAPI");
  // A GTK radio group does not let the user or the program leave it without an active button. This
  // extra member takes over when the model has neither method checked; it is in the group but is
  // not placed in the grid.
  radioNeither = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(radioDirectSound));
  gtk_widget_set_no_show_all(radioNeither, TRUE);
  comboDevice = dropDown("ComboBoxDevice");
  comboWASAPI = dropDown("ComboBoxWASAPIDevice");
  label5 = label(form.Label5, "Label5");
  comboChannel = dropDown("ComboBoxChannel");
  spin = named(gtk_spin_button_new_with_range(form.SpinEditDisplayNumber.MinValue,
                                              form.SpinEditDisplayNumber.MaxValue, 1),
               "SpinEditDisplayNumber");
  checkBlank = named(gtk_check_button_new_with_label(form.CheckBoxBlank.Caption.c_str()),
                     "CheckBoxBlank");
  checkNormaliseLevel = named(
      gtk_check_button_new_with_label(form.CheckBoxNormaliseLevel.Caption.c_str()),
      "CheckBoxNormaliseLevel");

  // row grows with the last widget of each line: the heading is row 0, Direct Sound 1, WASAPI 2,
  // the channel 3, the display number 4, the check boxes 5 and the note 6.
  int row = 0;
  gtk_grid_attach(GTK_GRID(grid), label(form.Label1, "Label1"), 0, row++, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), radioDirectSound, 0, row, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), comboDevice, 1, row++, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), radioWASAPI, 0, row, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), comboWASAPI, 1, row++, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), label5, 0, row, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), comboChannel, 1, row++, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), label(form.Label2, "Label2"), 0, row, 1, 1);
  // The second column stretches with the drop-down lists; the box around the spin button takes up
  // that stretch, so the button keeps its natural width.
  GtkWidget* spinRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_start(GTK_BOX(spinRow), spin, FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), spinRow, 1, row++, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), checkBlank, 0, row, 1, 1);
  // Beside the other check box: the page keeps the dialog's height.
  gtk_grid_attach(GTK_GRID(grid), checkNormaliseLevel, 1, row++, 1, 1);
  GtkWidget* note = label(form.Label3, "Label3");
  // The note takes the spare height and sits at its lower end, which keeps the rows above together
  // at the top.
  gtk_widget_set_vexpand(note, TRUE);
  gtk_widget_set_valign(note, GTK_ALIGN_END);
  gtk_grid_attach(GTK_GRID(grid), note, 0, row++, 2, 1);

  // As with the shuffle choices, only the button that comes on counts. The hidden third button has
  // no handler, so activating it changes nothing in the model.
  auto onRadio = +[](GtkToggleButton* button, gpointer data) {
    auto* self = static_cast<Widgets*>(data);
    if (!gtk_toggle_button_get_active(button)) return;
    self->userChange([&] {
      TRadioButton& control = GTK_WIDGET(button) == self->radioWASAPI
                                  ? self->form.RadioButtonWASAPI
                                  : self->form.RadioButtonDirectSound;
      control.SetChecked(true);
      // Enables the lists of the chosen method and disables those of the other; despite its name
      // the handler serves both buttons.
      self->form.RadioButtonDirectSoundClick();
    });
  };
  g_signal_connect(radioDirectSound, "toggled", G_CALLBACK(onRadio), this);
  g_signal_connect(radioWASAPI, "toggled", G_CALLBACK(onRadio), this);
  g_signal_connect(comboDevice, "changed", G_CALLBACK(+[](GtkComboBox* combo, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       // The combo box gives -1 when no row is active, which the model also takes
                       // as no selection.
                       self->form.ComboBoxDevice.SetItemIndex(gtk_combo_box_get_active(combo));
                       // Selects the device and lists its inputs again, so the refresh that
                       // follows may refill the channel list as well.
                       self->form.ComboBoxDeviceChange();
                     });
                   }),
                   this);
  // A change of the WASAPI list runs the device handler too, as the dialog always did.
  g_signal_connect(comboWASAPI, "changed", G_CALLBACK(+[](GtkComboBox* combo, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       self->form.ComboBoxWASAPIDevice.SetItemIndex(gtk_combo_box_get_active(combo));
                       self->form.ComboBoxDeviceChange();
                     });
                   }),
                   this);
  g_signal_connect(comboChannel, "changed", G_CALLBACK(+[](GtkComboBox* combo, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       self->form.ComboBoxChannel.SetItemIndex(gtk_combo_box_get_active(combo));
                       // Takes effect on the recording device right away, not when the settings
                       // are saved.
                       self->form.ComboBoxChannelChange();
                     });
                   }),
                   this);
  g_signal_connect(spin, "value-changed", G_CALLBACK(+[](GtkSpinButton* button, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       // The value stays 1-based here; SaveSettings subtracts 1 when storing it.
                       self->form.SpinEditDisplayNumber.SetValue(
                           gtk_spin_button_get_value_as_int(button));
                     });
                   }),
                   this);
  g_signal_connect(checkBlank, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       self->form.CheckBoxBlank.Checked = gtk_toggle_button_get_active(button);
                     });
                   }),
                   this);
  g_signal_connect(checkNormaliseLevel, "toggled",
                   G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     self->userChange([&] {
                       self->form.CheckBoxNormaliseLevel.Checked =
                           gtk_toggle_button_get_active(button);
                     });
                   }),
                   this);
  return grid;
}

// Creates the window with both pages and connects the model's close request. The widgets exist
// after this but show nothing of the model's values until refresh has run.
void SettingsView::Widgets::build() {
  applyDialogStyle();
  window = named(gtk_window_new(GTK_WINDOW_TOPLEVEL), "FormSettings");
  gtk_window_set_title(GTK_WINDOW(window), form.Caption.c_str());
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);

  GtkWidget* client = gtk_box_new(GTK_ORIENTATION_VERTICAL, Spacing);
  // The size applies to the content, without the window frame. It is a minimum: larger content
  // would still make the window grow.
  gtk_widget_set_size_request(client, form.ClientWidth, form.ClientHeight);
  gtk_container_set_border_width(GTK_CONTAINER(client), Spacing);
  gtk_container_add(GTK_CONTAINER(window), client);

  notebook = named(gtk_notebook_new(), "PageControl1");
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), buildPluginPage(),
                           gtk_label_new(form.TabSheetPlugins.Caption.c_str()));
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), buildSettingsPage(),
                           gtk_label_new(form.TabSheetSettings.Caption.c_str()));
  gtk_box_pack_start(GTK_BOX(client), notebook, TRUE, TRUE, 0);
  // The model follows the user's page: showing the model again keeps the page the user is on.
  // Nothing else depends on the page, so the view is not refreshed (the notebook is mid-switch).
  g_signal_connect(notebook, "switch-page",
                   G_CALLBACK(+[](GtkNotebook*, GtkWidget*, guint page, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     // refresh also sets the page; only a switch made outside it is passed on to
                     // the model.
                     if (!self->updating)
                       self->form.PageControl1.SelectPage(static_cast<int>(page));
                   }),
                   this);

  button1 = named(gtk_button_new_with_label(form.Button1.Caption.c_str()), "Button1");
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_end(GTK_BOX(buttons), button1, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(client), buttons, FALSE, FALSE, 0);
  // This does not go through userChange: saving alters no control, and on success the window is
  // already gone when the call returns.
  g_signal_connect(button1, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     static_cast<Widgets*>(data)->form.Button1Click();
                   }),
                   this);
  // The model calls this once the settings are written. The function holds a pointer to this
  // object, so the destructor has to remove it from the model.
  form.OnClose = [this] {
    saved = true;
    // Destroying the window runs the "destroy" handler below, which clears window and ends the
    // main loop.
    if (window) gtk_widget_destroy(window);
  };
  // The close button destroys the window without saving.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Widgets*>(data);
                     // From here on the widget pointers are dangling; the null window is what
                     // refresh, find, run and the destructor check.
                     self->window = nullptr;
                     // gtk_main_quit needs a running loop, and the window can also be destroyed
                     // without one, for example by the destructor of a view that was never run.
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  // Shows the content but not the window itself, which stays hidden until run shows it.
  gtk_widget_show_all(client);
}

// Copies the whole model to the widgets. It can be called at any time and as often as needed,
// since it compares the lists with what is shown before rebuilding them.
void SettingsView::Widgets::refresh() {
  if (!window) return;
  // The flag must be cleared again on the way out. A return added between here and the end would
  // leave it set, and later user changes would be ignored.
  updating = true;
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), form.PageControl1.ActivePageIndex);

  std::vector<std::pair<std::string, std::string>> items;
  for (const TListItem& item : form.ListViewPlugins.Items)
    items.emplace_back(item.Caption, item.SubItems.empty() ? std::string() : item.SubItems[0]);
  // Rebuilding drops the selection and the scroll position, so it is done only when a caption or
  // kind has changed, not on each click.
  if (items != shownPlugins) {
    // The rows are added at the end, in the model's order. The other code relies on this: row n is
    // item n.
    gtk_list_store_clear(plugins);
    for (const auto& [caption, kind] : items)
      gtk_list_store_insert_with_values(plugins, nullptr, -1, ColumnCaption, caption.c_str(),
                                        ColumnKind, kind.c_str(), -1);
    shownPlugins = std::move(items);
  }
  GtkTreeIter row;
  bool more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(plugins), &row);
  // Walks rows and items side by side and writes each tick. The more check ends the loop if the
  // store runs out of rows first.
  for (const TListItem& item : form.ListViewPlugins.Items) {
    if (!more) break;
    gtk_list_store_set(plugins, &row, ColumnTicked, item.Checked ? TRUE : FALSE, -1);
    more = gtk_tree_model_iter_next(GTK_TREE_MODEL(plugins), &row);
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(tree));
  if (form.ListViewPlugins.ItemIndex() >= 0) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(form.ListViewPlugins.ItemIndex(), -1);
    gtk_tree_selection_select_path(selection, path);
    // Brings the selected row into view, so that a stored choice far down the list can be seen
    // when the dialog opens. Without alignment the list scrolls no further than needed.
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(tree), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
  } else {
    // Without this the old row would stay highlighted although the model has no selection.
    gtk_tree_selection_unselect_all(selection);
  }
  gtk_widget_set_sensitive(buttonConfig, form.ButtonConfig.Enabled);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checkChange), form.CheckBoxChangePlugin.Checked);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spinChange), form.SpinEditChangeMinutes.Value());
  // Only the button to be on is set; its group switches the other one off.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(form.RadioButtonChangeAmongTicked.Checked()
                                                     ? radioAmongTicked
                                                     : radioAmongAll),
                               TRUE);
  gtk_widget_set_sensitive(spinChange, form.SpinEditChangeMinutes.Enabled);
  gtk_widget_set_sensitive(labelChange, form.LabelChangeMinutes.Enabled);
  gtk_widget_set_sensitive(radioAmongAll, form.RadioButtonChangeAmongAll.Enabled);
  gtk_widget_set_sensitive(radioAmongTicked, form.RadioButtonChangeAmongTicked.Enabled);

  if (form.RadioButtonDirectSound.Checked()) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(radioDirectSound), TRUE);
  } else if (form.RadioButtonWASAPI.Checked()) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(radioWASAPI), TRUE);
  } else {
    // Direct Sound and WASAPI both go off here, which is what stored settings with both methods
    // set to false ask for.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(radioNeither), TRUE);
  }
  gtk_widget_set_sensitive(radioDirectSound, form.RadioButtonDirectSound.Enabled);
  gtk_widget_set_sensitive(radioWASAPI, form.RadioButtonWASAPI.Enabled);
  // The lists are shown after the radio buttons but depend only on the model, whose handlers have
  // already worked out the items and enabled states.
  showItems(comboDevice, form.ComboBoxDevice, shownDevices);
  showItems(comboWASAPI, form.ComboBoxWASAPIDevice, shownWASAPIDevices);
  showItems(comboChannel, form.ComboBoxChannel, shownInputs);
  gtk_widget_set_sensitive(label5, form.Label5.Enabled);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), form.SpinEditDisplayNumber.Value());
  gtk_widget_set_sensitive(spin, form.SpinEditDisplayNumber.Enabled);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checkBlank), form.CheckBoxBlank.Checked);
  gtk_widget_set_sensitive(checkBlank, form.CheckBoxBlank.Enabled);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checkNormaliseLevel),
                               form.CheckBoxNormaliseLevel.Checked);
  gtk_widget_set_sensitive(checkNormaliseLevel, form.CheckBoxNormaliseLevel.Enabled);
  updating = false;
}

// The remembered lists start empty, so this first refresh fills in whatever rows the model has.
SettingsView::SettingsView(TFormSettings& form) : widgets_(std::make_unique<Widgets>(form)) {
  widgets_->build();
  widgets_->refresh();
}

// OnClose is removed first because it points into widgets_. The window is then destroyed while
// widgets_ still exists, since its "destroy" handler writes to that object; the member itself is
// freed after this body.
SettingsView::~SettingsView() {
  widgets_->form.OnClose = nullptr;
  if (widgets_->window) gtk_widget_destroy(widgets_->window);
}

GtkWidget* SettingsView::window() const { return widgets_->window; }

// Looks a widget up by the name given in named, such as "Button1". The result is null when no
// widget has the name or the window is closed, and it is valid only as long as the window.
GtkWidget* SettingsView::find(const char* name) const {
  GtkWidget* found = nullptr;
  if (widgets_->window) findNamed(widgets_->window, name, found);
  return found;
}

// Blocks until the window is destroyed, whether by saving or by its close button. After that the
// window cannot be shown again, and another call returns at once.
void SettingsView::run() {
  if (!widgets_->window) return;
  gtk_widget_show(widgets_->window);
  gtk_main();
}

bool SettingsView::saved() const { return widgets_->saved; }

// For a caller that has changed the model directly; changes made through the widgets are shown
// without it.
void SettingsView::refresh() { widgets_->refresh(); }

void showGtkMessage(const std::string& text) {
  std::fprintf(stderr, "ssKelvara: %s\n", text.c_str());
  // The text is passed as an argument to "%s", not as the format, so a percent sign in a path or
  // an error message is shown as it is.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Kelvara");
  // Runs its own loop and returns only when the user has answered, so the dialog can be destroyed
  // right after.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace host
