// Prompt text in an edit box: while the box is empty and does not have the
// focus it shows a grey prompt (an example of what belongs there), which is
// never read back as its content. The state lives in window properties of
// the edit box, which is subclassed for it.
#pragma once

#include <string_view>

#include "platform/win/types.h"
#include "ui/dialog.h"

namespace quillo {

inline constexpr const char* kPromptTextProperty = "PromptTextBuffer";
inline constexpr const char* kPromptActiveProperty = "PromptActive";
inline constexpr win::COLORREF kPromptTextColor = win::RGB(0x75, 0x75, 0x75);

// Gives the dialog's edit box `id` the prompt (cut to 119 characters) and
// shows it at once when the box is empty and unfocused. False when there is
// no such control or it is subclassed for something else.
bool SetPromptText(Dialog& dialog, int id, std::string_view prompt);

// True while the edit box shows its prompt instead of content.
bool IsPromptActive(win::HWND edit);

}  // namespace quillo
