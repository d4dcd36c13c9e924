/*
 * Shows a grey prompt in an empty, unfocused edit box by subclassing the box. One window property
 * holds a heap string with the prompt, and a second flags the time while the box shows it. The
 * subclass swaps the prompt and empty text on focus changes and hides the prompt from text reads.
 * A per-box dialog handler colours the prompt. SetPromptText installs all of this.
 */
#include "ui/prompt_edit.h"

#include <string>

#include "platform/text.h"
#include "platform/win/win.h"
#include "ui/subclass.h"

namespace quillo {

using namespace win;

namespace {

std::string* PromptOf(HWND edit) { return static_cast<std::string*>(GetProp(edit, kPromptTextProperty)); }

bool HasPrompt(HWND edit) {
  const std::string* prompt = PromptOf(edit);
  return prompt && !prompt->empty();
}

void SetActive(HWND edit, bool active) { SetProp(edit, kPromptActiveProperty, reinterpret_cast<HANDLE>(active ? 1 : 0)); }

// This asks the original procedure, bypassing the subclass's own WM_GETTEXTLENGTH case, so prompt
// text on display counts as non-empty.
bool IsEmpty(HWND edit) { return CallWindowProc(OldWndProc(edit), edit, WM_GETTEXTLENGTH, 0, 0) == 0; }

// Marked active before the text goes in, so that whoever hears the edit
// box's change notification reads it as empty.
void ShowPrompt(HWND edit) {
  SetActive(edit, true);
  const std::string* prompt = PromptOf(edit);
  // Going straight to the original procedure skips the subclass's WM_SETTEXT case, which would
  // clear the active flag again.
  CallWindowProc(OldWndProc(edit), edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(prompt ? prompt->c_str() : ""));
}

LRESULT PromptEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = OldWndProc(edit);
  if (!previous) return DefWindowProc(edit, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
      if (IsPromptActive(edit)) {
        CallWindowProc(previous, edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        SetActive(edit, false);
      }
      break;
    case WM_KILLFOCUS: {
      const LRESULT result = CallWindowProc(previous, edit, message, wParam, lParam);
      if (HasPrompt(edit) && IsEmpty(edit)) ShowPrompt(edit);
      return result;
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char*>(lParam);
      // Empty text set on an unfocused box that has a prompt shows the prompt instead, and 1
      // reports the set as done.
      if ((!text || !*text) && GetFocus() != edit && HasPrompt(edit)) {
        ShowPrompt(edit);
        return 1;
      }
      SetActive(edit, false);
      break;
    }
    case WM_GETTEXT:
      if (IsPromptActive(edit)) {
        // A caller that gave room for one character gets an empty string, so a box showing its
        // prompt reads as blank.
        if (wParam > 0 && lParam) *reinterpret_cast<char*>(lParam) = '\0';
        return 0;
      }
      break;
    case WM_GETTEXTLENGTH:
      if (IsPromptActive(edit)) return 0;
      break;
    case WM_DESTROY:
      // The property owns the string allocated in SetPromptText. It and both flags are dropped
      // before the original procedure is restored and handed WM_DESTROY.
      delete PromptOf(edit);
      RemoveProp(edit, kPromptTextProperty);
      RemoveProp(edit, kPromptActiveProperty);
      Unsubclass(edit);
      break;
    default: break;
  }
  return CallWindowProc(previous, edit, message, wParam, lParam);
}

// The dialog's WM_CTLCOLOREDIT handler for one edit box: grey text while the prompt shows.
LRESULT PromptColors(Dialog*, Dialog::MessageParams* params, LONG_PTR* context, UINT) {
  const auto edit = reinterpret_cast<HWND>(*context);
  if (reinterpret_cast<HWND>(params->lParam) != edit || !IsPromptActive(edit)) return 0;
  SetTextColor(reinterpret_cast<HDC>(params->wParam), kPromptTextColor);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace

bool IsPromptActive(HWND edit) { return GetProp(edit, kPromptActiveProperty) != nullptr; }

bool SetPromptText(Dialog& dialog, int id, std::string_view prompt) {
  HWND edit = GetDlgItem(dialog.hwnd(), id);
  // Subclass also succeeds when PromptEditProc is already installed, so a later call just replaces
  // the prompt.
  if (!edit || !Subclass(edit, PromptEditProc)) return false;
  std::string* buffer = PromptOf(edit);
  const bool first = buffer == nullptr;
  if (first) {
    buffer = new std::string;
    SetProp(edit, kPromptTextProperty, buffer);
  }
  *buffer = CutToUnits(prompt, kTextLimit);
  // A box already showing a prompt is refreshed with the new text; a focused box waits until it
  // loses focus.
  if (GetFocus() != edit && (IsPromptActive(edit) || IsEmpty(edit))) ShowPrompt(edit);
  // One colour handler per edit box, however often its prompt changes.
  if (first) dialog.AddMessageHandler(WM_CTLCOLOREDIT, PromptColors, reinterpret_cast<LONG_PTR>(edit));
  return true;
}

}  // namespace quillo
