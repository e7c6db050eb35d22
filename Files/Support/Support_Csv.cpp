// The CSV reader. Quoting: outside quotes a double quote opens a section; inside one, a doubled
// double quote stands for one and a single one closes it; commas and line ends inside a section
// belong to the field. Rows end at CR or LF outside quotes; empty lines make no row.
#include "Files/Support/Support_Csv.h"

#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"
#include "Platform/MemoryManager.h"

#include <string>
#include <vector>

namespace {

bool Csv_LineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Row starts, with each line end outside quotes overwritten by a zero byte; empty lines skipped.
std::vector<char*> Csv_SplitRows(char* text, std::size_t length) {
    std::vector<char*> rows;
    bool quoted = false, inRow = false;
    for (std::size_t i = 0; i < length; ++i) {
        char& c = text[i];
        if (!quoted && Csv_LineEnd(c)) {
            c = '\0';
            inRow = false;
            continue;
        }
        if (!inRow) {
            rows.push_back(&c);
            inRow = true;
        }
        if (c == '"') {
            if (quoted && i + 1 < length && text[i + 1] == '"')
                ++i; // a doubled quote stays inside the section
            else
                quoted = !quoted;
        }
    }
    return rows;
}

// Fields of one row end at its zero byte or, for the last row, at the end of the text.
template <typename Store> void Csv_Fields(const char* row, const char* end, Store&& store) {
    std::string field;
    int column = 0;
    bool quoted = false;
    for (const char* p = row; p < end && *p; ++p) {
        if (quoted) {
            if (*p == '"') {
                if (p + 1 < end && p[1] == '"')
                    field += '"', ++p;
                else
                    quoted = false;
            } else {
                field += *p;
            }
        } else if (*p == '"') {
            quoted = true;
        } else if (*p == ',') {
            store(column++, field);
            field.clear();
        } else {
            field += *p;
        }
    }
    store(column, field);
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Ds_MakeRef(result, DS_REF_GRID, -1);
    if (args[0].Kind() != VALUE_STRING) return (void)Error_Report("load_csv - parameter should be a filename");
    Ds_MakeRef(result, DS_REF_GRID, Support_LoadCsv(args[0].GetStringOrEmpty()));
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Result_Number(result, Params_GetCount());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Runner_ParameterString(Arg_GetInt32(args, 0));
    Result_String(result, text ? text : "");
}

} // namespace

int Support_LoadCsvText(char* text, std::size_t length) {
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text += 3, length -= 3;
    const char* end = text + length;
    const std::vector<char*> rows = Csv_SplitRows(text, length);
    std::size_t columns = 1;
    if (!rows.empty()) Csv_Fields(rows[0], end, [&](int column, const std::string&) { columns = column + 1u; });
    if (rows.size() > 0x7FFFFFFF || columns > 0x7FFFFFFF || (!rows.empty() && columns > kCsvMaxCells / rows.size())) {
        Error_Report("load_csv - the file would make a grid of %zu x %zu cells, more than %zu", columns, rows.size(),
                     kCsvMaxCells);
        return -1;
    }
    DsMutex_Guard lock;
    const int id = g_DsGrids.Allocate();
    if (id < 0) return -1; // refused (reported)
    CDS_Grid* grid = new CDS_Grid(static_cast<int>(columns), static_cast<int>(rows.size()));
    g_DsGrids.slots[id] = grid;
    for (std::size_t r = 0; r < rows.size(); ++r)
        Csv_Fields(rows[r], end, [&](int column, const std::string& field) {
            if (column >= grid->width) return; // beyond the first row's columns
            RValue value;
            value.InitUndefined();
            value.SetString(field.c_str());
            grid->Store(column, static_cast<int>(r), value);
            value.Release();
        });
    return id;
}

int Support_LoadCsv(const char* name) {
    std::size_t size = 0;
    void* bytes = LoadSave_ReadSaveFile(name, &size);
    if (!bytes) bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) return -1;
    const int id = Support_LoadCsvText(static_cast<char*>(bytes), size);
    QF_FREE(bytes);
    return id;
}

int Params_GetCount() {
    return Runner_ParameterCount();
}

char* Params_Get(int index) {
    const char* text = Runner_ParameterString(index);
    return text ? MemoryManager_StrDup(text) : nullptr;
}

void Function_Csv_Register() {
    Function_Add("load_csv", &F_LoadCsv, 1, true);
    Function_Add("parameter_count", &F_ParameterCount, 0, true);
    Function_Add("parameter_string", &F_ParameterString, 1, true);
}
