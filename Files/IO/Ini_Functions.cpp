// The ini built-ins: one ini open at a time.
#include "Files/Base/IniFile.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/File_Functions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Backs the script's ini calls with a single shared IniFile. A successful open call first closes
// whatever ini was open, reads and writes then work on that object, and closing serialises it,
// drops it and hands its text back to the script. Reads, writes, queries and deletions report an
// error when no ini is open. Writes to the section SYSTEM_COMMAND are not stored as values; they
// act on the open ini itself.
std::unique_ptr<IniFile> s_openIni;

std::string Ini_CloseOpen() {
    if (!s_openIni) return {};
    std::string text = s_openIni->Serialise();
    s_openIni.reset();
    return text;
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    // An empty name returns before the close, so the ini already open stays open.
    if (!*name) return;
    Ini_CloseOpen();
    s_openIni = std::make_unique<IniFile>(name, false);
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    Ini_CloseOpen();
    // The size_t second argument selects the constructor that takes text; the bool in F_IniOpen
    // selects the one that takes a name. Empty text is accepted here.
    s_openIni = std::make_unique<IniFile>(text, std::strlen(text));
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.SetString(Ini_CloseOpen().c_str());
}

std::string Ini_ValueText(const RValue& v) {
    // Arg_GetString wants a non-const RValue, so it works on a copy and the caller's value stays
    // as it was.
    RValue copy = v;
    return Arg_GetString(&copy, 0);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to read from undefined INI file");
        return;
    }
    const std::string section = Arg_GetString(args, 0), key = Arg_GetString(args, 1);
    const IniPair* p = s_openIni->FindPair(section, key);
    // The default is used only when the key is missing; a key stored with an empty value returns
    // the empty text.
    result.SetString(p ? p->value.c_str() : Ini_ValueText(args[2]).c_str());
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to read from undefined INI file");
        result.InitNumber(Arg_GetReal(args, 2));
        return;
    }
    const std::string section = Arg_GetString(args, 0), key = Arg_GetString(args, 1);
    const IniPair* p = s_openIni->FindPair(section, key);
    // strtod reads the leading number, so "12abc" gives 12 and "abc" gives 0, not the default.
    result.InitNumber(p ? std::strtod(p->value.c_str(), nullptr) : Arg_GetReal(args, 2));
}

// Returns true for any key in the reserved section, which tells the caller to skip SetValue. The
// caller must have checked s_openIni first. The changed mark is set before a flush, so Serialise
// runs with it in place.
bool Ini_SystemCommand(const std::string& section, const std::string& key, const std::string& value) {
    if (section != "SYSTEM_COMMAND") return false;
    s_openIni->MarkChanged();
    if (key == "INI_FILE_FLUSH" && value == "NOW") s_openIni->Serialise();
    return true;
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to write to undefined INI file");
        return;
    }
    const std::string section = Arg_GetString(args, 0), key = Arg_GetString(args, 1);
    const std::string value = Ini_ValueText(args[2]);
    if (Ini_SystemCommand(section, key, value)) return;
    s_openIni->SetValue(section, key, value.c_str());
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to write to undefined INI file");
        return;
    }
    const std::string section = Arg_GetString(args, 0), key = Arg_GetString(args, 1);
    char text[512];
    // Six decimals are kept: 0.1234567 is stored as 0.123457. The largest double needs 317
    // characters with a minus sign, which fits the buffer.
    std::snprintf(text, sizeof text, "%f", Arg_GetReal(args, 2));
    // A number's text can never be NOW, so the flush case needs no test here.
    if (section == "SYSTEM_COMMAND") {
        s_openIni->MarkChanged();
        return;
    }
    s_openIni->SetValue(section, key, text);
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to read from undefined INI file");
        return;
    }
    result.InitNumber(s_openIni->FindPair(Arg_GetString(args, 0), Arg_GetString(args, 1)) ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to read from undefined INI file");
        return;
    }
    result.InitNumber(s_openIni->FindSection(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to change undefined INI file");
        return;
    }
    const std::string section = Arg_GetString(args, 0);
    s_openIni->DeleteKey(section, Arg_GetString(args, 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!s_openIni) {
        Error_Report("Trying to change undefined INI file");
        return;
    }
    s_openIni->DeleteSection(Arg_GetString(args, 0));
}
} // namespace

void Ini_RegisterFunctions() {
    // Drops an ini left open from before, without the Serialise call that Ini_CloseOpen makes.
    s_openIni.reset();
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1, true);
    Function_Add("ini_open", F_IniOpen, 1, true);
    Function_Add("ini_close", F_IniClose, 0, true);
    Function_Add("ini_read_string", F_IniReadString, 3, true);
    Function_Add("ini_read_real", F_IniReadReal, 3, true);
    Function_Add("ini_write_string", F_IniWriteString, 3, true);
    Function_Add("ini_write_real", F_IniWriteReal, 3, true);
    Function_Add("ini_key_exists", F_IniKeyExists, 2, true);
    Function_Add("ini_section_exists", F_IniSectionExists, 1, true);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2, true);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1, true);
}
