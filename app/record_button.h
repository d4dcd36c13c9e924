// Giving one of the numbered hardware buttons to Quillo. The button entries
// live in the settings store's machine hive, in the layout the device shell
// uses ("Software\Microsoft\Shell\Keys\40C<n>"); the entries they held
// before are kept in section "Settings" and put back when the assignment
// is removed.
//
// On a Linux desktop the desktop binds keys, not the program: the entry
// records the choice, and the user binds `quillo --record` to a key in the
// desktop's keyboard settings. There is no key grab.
#pragma once

#include <string>

namespace quillo {

inline constexpr int kFirstButton = 1;
inline constexpr int kLastButton = 9;

// The key of button n's entry.
std::string ButtonKey(int n);
// What an entry holds when the button is Quillo's: the program path in quotes.
std::string ProgramCommand();

// The command of button n (its key's default value, at most 119
// characters); empty when the key or the value is missing.
std::string GetButtonCommand(int n);
// True when button n's command is the program's.
bool IsButtonAssigned(int n);
// Takes button n. A button that was Quillo's before ("ButtonNumber") and
// is not n is restored first, so its backups are never lost. Assigning the
// same button again only rewrites "ButtonNumber". False when the key
// cannot be created (nothing is written then).
bool AssignButton(int n);
// Puts button n's earlier entries back, unless its entry is no longer
// Quillo's ("ResetCmd" is another program's): then nothing changes.
void RestoreButton(int n);

// The stored button number, 1-9 (default 5; out-of-range values give the default).
int StoredButtonNumber();

}  // namespace quillo
