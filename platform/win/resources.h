// Resources compiled into the program: dialog templates, menus, bitmaps and
// icons, looked up by name or by 16-bit integer id.
#pragma once

#include <string>
#include <vector>

#include "platform/win/image.h"
#include "platform/win/styles.h"
#include "platform/win/types.h"

namespace quillo::win {

class ResourceId {
 public:
  ResourceId(int id) : isInteger_(true), id_(static_cast<WORD>(id)) {}  // NOLINT: ids convert on purpose
  ResourceId(const char* name) : name_(name ? name : "") {}             // NOLINT
  ResourceId(std::string name) : name_(std::move(name)) {}              // NOLINT

  bool IsInteger() const { return isInteger_; }
  WORD id() const { return id_; }
  const std::string& name() const { return name_; }
  // Integer ids as "#12", names as they are.
  std::string ToString() const;
  // Names compare without regard to case.
  bool operator==(const ResourceId& other) const;

 private:
  bool isInteger_ = false;
  WORD id_ = 0;
  std::string name_;
};

// Predefined control classes of dialog templates.
inline constexpr WORD kButtonAtom = 0x80;
inline constexpr WORD kEditAtom = 0x81;
inline constexpr WORD kStaticAtom = 0x82;
inline constexpr WORD kListBoxAtom = 0x83;
inline constexpr WORD kScrollBarAtom = 0x84;
inline constexpr WORD kComboBoxAtom = 0x85;

// A template item's class: a predefined atom or a class name.
struct TemplateClass {
  TemplateClass() = default;
  TemplateClass(const char* className) : name(className) {}  // NOLINT
  TemplateClass(std::string className) : name(std::move(className)) {}  // NOLINT
  static TemplateClass Predefined(WORD a) {
    TemplateClass c;
    c.atom = a;
    return c;
  }
  // The class name a window of it is created with.
  std::string Resolve() const;
  WORD atom = 0;
  std::string name;
};

// A template item's text: a string, or a resource ordinal (an icon id for icon statics).
struct TemplateText {
  TemplateText() = default;
  TemplateText(const char* t) : text(t ? t : "") {}  // NOLINT
  TemplateText(std::string t) : text(std::move(t)) {}  // NOLINT
  static TemplateText Ordinal(WORD id) {
    TemplateText t;
    t.isOrdinal = true;
    t.ordinal = id;
    return t;
  }
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::string text;
};

// Rectangles in dialog units.
struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  int id = 0;
  TemplateClass windowClass;
  TemplateText text;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  std::string title;
  int fontHeight = 0;       // pixels, as LOGFONT's height; 0: the default font
  std::string fontFace;
  std::vector<DialogItemTemplate> items;
};

// Builders in the manner of a resource script; each adds WS_CHILD | WS_VISIBLE.
DialogItemTemplate Control(TemplateText text, int id, TemplateClass windowClass, DWORD style, short x, short y, short cx, short cy,
                           DWORD exStyle = 0);
DialogItemTemplate PushButton(std::string text, int id, short x, short y, short cx, short cy, DWORD style = WS_TABSTOP);
DialogItemTemplate DefPushButton(std::string text, int id, short x, short y, short cx, short cy, DWORD style = WS_TABSTOP);
DialogItemTemplate LText(std::string text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate CText(std::string text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate RText(std::string text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate EditText(int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate AutoCheckBox(std::string text, int id, short x, short y, short cx, short cy, DWORD style = WS_TABSTOP);
DialogItemTemplate AutoRadioButton(std::string text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate ComboBox(int id, short x, short y, short cx, short cy, DWORD style);
DialogItemTemplate IconControl(WORD iconId, int id, short x, short y, short cx = 0, short cy = 0, DWORD style = 0);

// Registering replaces an earlier resource of the same id.
void RegisterDialogTemplate(const ResourceId& id, DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(const ResourceId& id);
bool RemoveDialogTemplate(const ResourceId& id);

struct MenuItemTemplate {
  std::string text;  // empty with MF_SEPARATOR
  UINT id = 0;
  UINT flags = 0;    // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MFT_RADIOCHECK
  std::vector<MenuItemTemplate> popup;  // non-empty: a popup
};
struct MenuTemplate {
  std::vector<MenuItemTemplate> items;
};
void RegisterMenuTemplate(const ResourceId& id, MenuTemplate menu);
const MenuTemplate* FindMenuTemplate(const ResourceId& id);

// Bitmaps: 0x00RRGGBB pixels. Icons: 0xAARRGGBB pixels.
void RegisterBitmapResource(const ResourceId& id, Image pixels);
void RegisterIconResource(const ResourceId& id, Image argb);
// A new bitmap the caller deletes; null when there is no such resource.
HBITMAP LoadBitmap(const ResourceId& id);
// The icon at its own size; icons loaded by id are shared and never destroyed.
HICON LoadIcon(const ResourceId& id);
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
// An icon scaled to cx x cy (0: its own size), owned by the caller (DestroyIcon).
HICON LoadIconSized(const ResourceId& id, int cx, int cy);
HICON CreateIconFromImage(const Image& argb);
bool DestroyIcon(HICON icon);
bool DrawIcon(HDC dc, int x, int y, HICON icon);
bool DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy);
SIZE IconSize(HICON icon);

// Built-in icons of message boxes.
inline constexpr int IDI_HAND = 32513;
inline constexpr int IDI_QUESTION = 32514;
inline constexpr int IDI_EXCLAMATION = 32515;
inline constexpr int IDI_ASTERISK = 32516;
inline constexpr int IDI_ERROR = IDI_HAND;
inline constexpr int IDI_WARNING = IDI_EXCLAMATION;
inline constexpr int IDI_INFORMATION = IDI_ASTERISK;

}  // namespace quillo::win
