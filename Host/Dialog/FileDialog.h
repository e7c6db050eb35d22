// The system's open and save file dialogs, through zenity or kdialog. The wait is modal but keeps
// the window alive: SDL events are pumped while the dialog runs.
#pragma once

#include <string>
#include <vector>

namespace Host {

struct FileDialogRequest {
    bool save = false;
    std::string filter; // "name|pattern;pattern|name|pattern..." as the script passes it
    std::string defaultName;
    std::string folder;
    std::string title;
};

enum class FileDialogResult { Chosen, Cancelled, Unavailable };

// Runs the dialog; on Chosen `path` holds the chosen file. Unavailable: no dialog program could be
// started (the caller says so and carries on as if cancelled).
FileDialogResult ChooseFile(const FileDialogRequest& request, std::string& path);

// The zenity argument list for a request (without the program name).
std::vector<std::string> FileDialog_Arguments(const FileDialogRequest& request);
// The argument list for the program: kdialog's when its base name says kdialog, else zenity's.
// kdialog takes the start (the folder and the default name) and the filter ("patterns|name"
// entries on lines of their own) as words after the dialog's option.
std::vector<std::string> FileDialog_Arguments(const std::string& program, const FileDialogRequest& request);

// The dialog program: the stand-in a test installed, else the program of the text dialogs
// (QF_DIALOG_PROGRAM, else zenity, else kdialog on PATH), else "zenity".
std::string FileDialog_Program();

// Installs a program that answers every file dialog in place of the system's (a test's script,
// called with zenity's arguments, printing the chosen path); "" removes it. Only test programs
// call this: the planner has no setting, variable or file that answers a dialog for the user.
void FileDialog_SetStandIn(const std::string& program);

} // namespace Host
