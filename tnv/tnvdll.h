#pragma once

// libtnvdll: the program's companion library. The main menu's "Install" command calls _installform(),
// which offers to install a desktop launcher for the current user: a freedesktop .desktop entry and the
// program's icon in $XDG_DATA_HOME (or ~/.local/share), pointing at this program and its working folder.
// Nothing is written without the user's Yes, and the user is told what was done.

#define TNV_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// What the library asks or tells the user; the program answers through its own dialogs.
enum TnvMessageKind { TNV_QUESTION = 0, TNV_INFORMATION = 1, TNV_ERROR = 2 };
// Shows one message (UTF-8 texts); for a question returns nonzero only for Yes.
typedef int (*TnvMessageFn)(int kind, const char* caption, const char* text);

// Sets how the library talks to the user. Without it, _installform asks nobody and writes nothing.
TNV_API void tnv_sethost(TnvMessageFn message);

enum TnvInstallResult { TNV_INSTALLED = 0, TNV_DECLINED = 1, TNV_FAILED = 2, TNV_NO_HOST = 3 };
// Offers the launcher; returns a TnvInstallResult.
TNV_API int _installform(void);

#ifdef __cplusplus
}
#endif
