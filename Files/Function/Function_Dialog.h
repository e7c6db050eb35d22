// The modal dialog built-ins: show_message, get_open_filename and get_save_filename (with their
// _ext forms). The frame waits while a dialog is up; the input state is cleared afterwards.
#pragma once

#include <string>
#include <vector>

// Paths the user chose in open and save dialogs during this run (the file sandbox lets scripts
// read, or write, them outside the save area).
const std::vector<std::string>& Dialog_ChosenOpenPaths();
const std::vector<std::string>& Dialog_ChosenSavePaths();

void Function_Dialog_Register();
