// The file built-ins: numbered text and binary file handles (31 of each), file and folder tests,
// copies, renames and deletes, the file search, file-name texts and environment_get_variable; the
// registrar also adds the ini, zip and HTTP built-ins.
#pragma once

void Files_RegisterFunctions();
void Files_CloseAll();
// Empties both handle tables and the search (start-up and tests); open files are not written back.
void Files_ResetHandles();

// Registrars of the neighbouring file built-ins, called by Files_RegisterFunctions.
void Ini_RegisterFunctions();
void Zip_RegisterFunctions();
void Http_RegisterFunctions();
// The URL and the digest and base64 built-ins: two groups of the operating-system registrar.
void Function_UrlOpen_Register();
void Function_Digest_Register();
