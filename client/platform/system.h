#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vek::platform {

// WinExec: starts a program and does not wait. False when it could not be started.
bool startProgram(const QString& path);

// The working folder of the client's files (log.txt, tmp, tmp2, Audio.wav). On Windows it is the
// program's own folder, however the program was started: the Run key starts it in the system folder,
// a shortcut wherever it says. Elsewhere the folder the program was started in stays (the desktop's
// autostart and menu entries start it in the user's home). Call once the application object exists.
void enterWorkingFolder();

// The height of the taskbar at the bottom of the primary screen as the shell reports it (Windows:
// the rectangle of "Shell_TrayWnd"), or nothing where the shell does not say; callers then take what
// the screen's work area leaves free.
std::optional<int> shellTaskbarHeight();

// CoCreateGuid as text: braced, upper case, 38 characters. Empty when no GUID could be made. The
// client takes its GUIDs from its workstation (core/workstation.h), which may be given another source.
QString newGuid();

// The workstation's address: the first IPv4 address the local host name resolves to, dotted.
QString localIPv4Address();

// A multi-line box's text with the workstations' line ends: every line break (LF, CR, CR LF, and the
// Unicode line and paragraph separators) becomes CR LF, as the service centre's readers expect.
QString workstationLines(const QString& text);

} // namespace vek::platform
