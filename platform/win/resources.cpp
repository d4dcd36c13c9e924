/*
 * Keeps process-wide tables of dialog, menu, bitmap and icon resources, keyed by a string built
 * from each resource id, and builds dialog item templates with fixed styles. Registering again
 * under an existing key replaces that entry, and Find or Load functions look entries up by the
 * same key. An icon loaded by id is built on first use and shared, so DestroyIcon leaves it, and
 * system icons, in place. Other icons, such as those from LoadIconSized or CreateIconFromImage,
 * are deleted.
 */
#include "platform/win/resources.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/text.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/render.h"
#include "platform/win/system_icons.h"

namespace quillo::win {

namespace {

// An integer id becomes "#" plus its number, and a name is lower-cased. Names therefore match
// regardless of case, as in operator==.
std::string Key(const ResourceId& id) { return id.IsInteger() ? id.ToString() : ToLowerAscii(id.name()); }

// One static map exists for each value type, created on first use.
template <typename T>
std::map<std::string, T>& Table() {
  static std::map<std::string, T> table;
  return table;
}

struct IconResource {
  Image image;
  // The icon LoadIcon hands out, built from `image` on first load. It is reset whenever the image
  // is replaced.
  std::unique_ptr<Icon> shared;
};

DialogItemTemplate Item(TemplateText text, int id, TemplateClass cls, DWORD style, short x, short y, short cx, short cy) {
  DialogItemTemplate item;
  item.text = std::move(text);
  item.id = id;
  item.windowClass = std::move(cls);
  // Every item gets WS_CHILD and WS_VISIBLE on top of the caller's style.
  item.style = style | WS_CHILD | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

}  // namespace

// A name is returned as given; Key lower-cases it separately.
std::string ResourceId::ToString() const { return isInteger_ ? "#" + std::to_string(id_) : name_; }

bool ResourceId::operator==(const ResourceId& other) const {
  if (isInteger_ != other.isInteger_) return false;
  // An integer id never equals a named id, and names compare ignoring case.
  return isInteger_ ? id_ == other.id_ : EqualsIgnoreCase(name_, other.name_);
}

// Predefined atoms map to their class names, and any other atom falls back to the stored name.
std::string TemplateClass::Resolve() const {
  switch (atom) {
    case kButtonAtom: return "BUTTON";
    case kEditAtom: return "EDIT";
    case kStaticAtom: return "STATIC";
    case kListBoxAtom: return "LISTBOX";
    case kScrollBarAtom: return "SCROLLBAR";
    case kComboBoxAtom: return "COMBOBOX";
    default: return name;
  }
}

// This is the only builder that sets exStyle.
DialogItemTemplate Control(TemplateText text, int id, TemplateClass windowClass, DWORD style, short x, short y, short cx, short cy,
                           DWORD exStyle) {
  DialogItemTemplate item = Item(std::move(text), id, std::move(windowClass), style, x, y, cx, cy);
  item.exStyle = exStyle;
  return item;
}

DialogItemTemplate PushButton(std::string text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(std::move(text), id, TemplateClass::Predefined(kButtonAtom), BS_PUSHBUTTON | style, x, y, cx, cy);
}

DialogItemTemplate DefPushButton(std::string text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(std::move(text), id, TemplateClass::Predefined(kButtonAtom), BS_DEFPUSHBUTTON | style, x, y, cx, cy);
}

DialogItemTemplate LText(std::string text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(std::move(text), id, TemplateClass::Predefined(kStaticAtom), SS_LEFT | style, x, y, cx, cy);
}

DialogItemTemplate CText(std::string text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(std::move(text), id, TemplateClass::Predefined(kStaticAtom), SS_CENTER | style, x, y, cx, cy);
}

DialogItemTemplate RText(std::string text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(std::move(text), id, TemplateClass::Predefined(kStaticAtom), SS_RIGHT | style, x, y, cx, cy);
}

DialogItemTemplate EditText(int id, short x, short y, short cx, short cy, DWORD style) {
  // Edit fields start with empty text, and border, tab stop and horizontal autoscroll are added to
  // the caller's style.
  return Item("", id, TemplateClass::Predefined(kEditAtom), ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy);
}

DialogItemTemplate AutoCheckBox(std::string text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(std::move(text), id, TemplateClass::Predefined(kButtonAtom), BS_AUTOCHECKBOX | style, x, y, cx, cy);
}

DialogItemTemplate AutoRadioButton(std::string text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(std::move(text), id, TemplateClass::Predefined(kButtonAtom), BS_AUTORADIOBUTTON | style, x, y, cx, cy);
}

DialogItemTemplate ComboBox(int id, short x, short y, short cx, short cy, DWORD style) {
  return Item("", id, TemplateClass::Predefined(kComboBoxAtom), style, x, y, cx, cy);
}

DialogItemTemplate IconControl(WORD iconId, int id, short x, short y, short cx, short cy, DWORD style) {
  // The text is an ordinal naming the icon resource, not a string.
  return Item(TemplateText::Ordinal(iconId), id, TemplateClass::Predefined(kStaticAtom), SS_ICON | style, x, y, cx, cy);
}

void RegisterDialogTemplate(const ResourceId& id, DialogTemplate dialog) {
  Table<std::shared_ptr<DialogTemplate>>()[Key(id)] = std::make_shared<DialogTemplate>(std::move(dialog));
}

const DialogTemplate* FindDialogTemplate(const ResourceId& id) {
  auto& table = Table<std::shared_ptr<DialogTemplate>>();
  auto found = table.find(Key(id));
  // The pointer stays valid while its entry is neither replaced nor removed.
  return found == table.end() ? nullptr : found->second.get();
}

// Returns true only when an entry existed.
bool RemoveDialogTemplate(const ResourceId& id) { return Table<std::shared_ptr<DialogTemplate>>().erase(Key(id)) > 0; }

void RegisterMenuTemplate(const ResourceId& id, MenuTemplate menu) { Table<MenuTemplate>()[Key(id)] = std::move(menu); }

const MenuTemplate* FindMenuTemplate(const ResourceId& id) {
  auto& table = Table<MenuTemplate>();
  auto found = table.find(Key(id));
  return found == table.end() ? nullptr : &found->second;
}

void RegisterBitmapResource(const ResourceId& id, Image pixels) { Table<Image>()[Key(id)] = std::move(pixels); }

void RegisterIconResource(const ResourceId& id, Image argb) {
  auto& entry = Table<IconResource>()[Key(id)];
  entry.image = std::move(argb);
  // After a reset, the next LoadIcon builds an icon from the new image.
  entry.shared.reset();
}

HBITMAP LoadBitmap(const ResourceId& id) {
  auto& table = Table<Image>();
  auto found = table.find(Key(id));
  if (found == table.end()) return nullptr;
  // Each call creates a new bitmap from the stored image.
  return CreateBitmapFromImage(found->second);
}

HICON LoadIcon(const ResourceId& id) {
  if (id.IsInteger()) {
    // An integer id tries the system icons first, so a registered icon with the same number is
    // reached only when no system icon has it.
    if (HICON system = detail::SystemIcon(id.id())) return system;
  }
  auto& table = Table<IconResource>();
  auto found = table.find(Key(id));
  if (found == table.end()) return nullptr;
  // Built once; every later call returns the same handle.
  if (!found->second.shared) found->second.shared = std::make_unique<Icon>(found->second.image);
  return found->second.shared.get();
}

HICON LoadIconSized(const ResourceId& id, int cx, int cy) {
  HICON source = LoadIcon(id);
  if (!source) return nullptr;
  // A cx or cy of 0 or less keeps the source size in that dimension. Pixels are sampled
  // nearest-neighbour, so 32x32 down to 16x16 maps x 3 to source x 3*32/16 = 6.
  const int width = cx > 0 ? cx : source->image.width;
  const int height = cy > 0 ? cy : source->image.height;
  Image scaled(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      scaled.At(x, y) = source->image.At(x * source->image.width / width, y * source->image.height / height);
    }
  }
  // Each call returns a new icon, which DestroyIcon deletes.
  return new Icon(std::move(scaled));
}

HICON CreateIconFromImage(const Image& argb) {
  // An empty image gives null.
  if (argb.width <= 0 || argb.height <= 0) return nullptr;
  return new Icon(argb);
}

bool DestroyIcon(HICON icon) {
  if (!icon) return false;
  // Shared icons (from LoadIcon) stay.
  for (auto& [key, entry] : Table<IconResource>()) {
    // Shared icons are found by scanning every icon entry; for them the call returns true without
    // deleting anything.
    if (entry.shared.get() == icon) return true;
  }
  if (detail::IsSystemIcon(icon)) return true;
  delete icon;
  return true;
}

bool DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy) {
  if (!dc || !icon || !dc->target) return false;
  const int width = cx > 0 ? cx : icon->image.width;
  const int height = cy > 0 ? cy : icon->image.height;
  // The rectangle is moved by the DC's origin, clipped to its clip, and the icon is alpha-blended,
  // scaled to cx by cy.
  detail::BlendImage(*dc->target, dc->clip, Offset(RECT{x, y, x + width, y + height}, dc->origin.x, dc->origin.y), icon->image);
  return true;
}

bool DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0); }

// A null icon reports 0 by 0.
SIZE IconSize(HICON icon) { return icon ? SIZE{icon->image.width, icon->image.height} : SIZE{}; }

}  // namespace quillo::win
