#pragma once
// The settings dialog's controls as plain objects: what a control holds (items, selection,
// enabled, checked, caption) and the rules a form library would apply when a program sets it.
// No toolkit is involved; the GTK view (settings/gtk) mirrors them on screen.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct TControl {
  bool Enabled = true;
};

struct TLabel : TControl {
  std::string Caption;
  bool WordWrap = false;
};

struct TButton : TControl {
  std::string Caption;
};

struct TCheckBox : TControl {
  std::string Caption;
  bool Checked = false;
};

struct TGroupBox : TControl {
  std::string Caption;
};

// Radio buttons of one parent exclude each other: checking one unchecks the others; unchecking
// one leaves the others as they are.
struct TRadioButton : TControl {
  std::string Caption;
  std::vector<TRadioButton*> Siblings;

  bool Checked() const { return checked_; }
  void SetChecked(bool checked) {
    checked_ = checked;
    if (checked)
      for (TRadioButton* other : Siblings) other->checked_ = false;
  }

 private:
  bool checked_ = false;
};

// A drop-down list. Setting an index outside the items leaves no selection.
struct TComboBox : TControl {
  std::vector<std::string> Items;
  int DropDownCount = 8;  // visible rows of the open list

  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index) {
    itemIndex_ = index >= 0 && static_cast<size_t>(index) < Items.size() ? index : -1;
  }
  void Clear() {
    Items.clear();
    itemIndex_ = -1;
  }
  // The selected item's text, empty when nothing is selected.
  std::string Text() const { return itemIndex_ >= 0 ? Items[itemIndex_] : std::string(); }
  int IndexOf(const std::string& text) const {
    for (size_t i = 0; i < Items.size(); ++i)
      if (Items[i] == text) return static_cast<int>(i);
    return -1;
  }

 private:
  int itemIndex_ = -1;
};

// A number edit with arrows; values are kept within MinValue..MaxValue.
struct TSpinEdit : TControl {
  int MinValue = 0;
  int MaxValue = 0;

  int Value() const { return value_; }
  void SetValue(int value) {
    if (MaxValue > MinValue) value = value < MinValue ? MinValue : value > MaxValue ? MaxValue : value;
    value_ = value;
  }

 private:
  int value_ = 0;
};

// What a plug-in list item refers to.
struct TVisPluginData {
  std::string FileName;    // full path of the plug-in file
  int32_t PluginType = 0;  // kind code, BassSfxPluginType of engine/bass_sfx.h
};

struct TListColumn {
  std::string Caption;
  int Width = 0;  // pixels
};

struct TListItem {
  std::string Caption;
  std::vector<std::string> SubItems;
  TVisPluginData Data;
  bool Checked = false;  // its tick, in a list with check boxes
};

// A report-style list: read-only, whole-row selection, at most one selected item.
struct TListView : TControl {
  std::vector<TListColumn> Columns;
  std::vector<TListItem> Items;
  bool ReadOnly = true;
  bool RowSelect = true;
  bool HideSelection = false;
  bool Checkboxes = false;  // a tick before each item, apart from the selection

  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index) {
    itemIndex_ = index >= 0 && static_cast<size_t>(index) < Items.size() ? index : -1;
  }
  void Clear() {
    Items.clear();
    itemIndex_ = -1;
  }
  const TListItem* Selected() const { return itemIndex_ >= 0 ? &Items[itemIndex_] : nullptr; }
  // The first item from `start` on whose caption equals `text` ignoring case, wrapping round to
  // the first item; -1 when there is none.
  int FindCaption(int start, const std::string& text) const;

 private:
  int itemIndex_ = -1;
};

struct TTabSheet : TControl {
  std::string Caption;
};

struct TPageControl : TControl {
  std::vector<TTabSheet*> Pages;
  int ActivePageIndex = 0;
  // The user's change of page (a click on a tab, an arrow key on the tabs): the page shown from
  // then on. An index outside the pages changes nothing.
  void SelectPage(int index) {
    if (index >= 0 && index < static_cast<int>(Pages.size())) ActivePageIndex = index;
  }
};

}  // namespace host
