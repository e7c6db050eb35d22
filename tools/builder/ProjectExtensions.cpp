// Reads extension packages: their files, functions and options.
#include "builder/ProjectRead.h"

#include <cstdint>
#include <set>

namespace qfbuild::projectread {

// ---------------------------------------------------------------------------------------------
// Extensions

std::int32_t ReadValueType(const Reader& r, json_object* v, const std::string& entry) {
    // The returned code is what ends up in returnType and argumentTypes of a function, so the
    // words given for a result and for an argument share one numbering.
    const std::string type = r.String(v, entry);
    if (type == "string") return 1;
    if (type == "number") return 2;
    // No return follows, so the function depends on Fail not coming back. If Fail were changed to
    // record the error and return, control would run off the end of a function that must yield a
    // value.
    r.Fail(entry, "expected \"string\" or \"number\"");
}

// Works in two passes. The first reads the packages in order, with their files, functions and
// options, and gathers the ids that were given; the second numbers the functions that gave none.
// Both lookup sets live outside the package loop, so a package name or a function id clashes
// across the whole description and not just inside one package.
void ReadExtensions(const Reader& r, json_object* v, std::vector<std::optional<ExtensionPackageDesc>>& out) {
    r.Array(v, "extensions");
    // An ordered set does two jobs here: insert reports a repeated id, and its last element is the
    // highest id, from which the numbering at the end starts.
    std::set<std::int32_t> ids;
    std::set<std::string> names;
    std::vector<ExtensionFunctionDesc*> unnumbered;
    for (std::size_t p = 0; p < json_object_array_length(v); ++p) {
        const std::string entry = "extensions[" + std::to_string(p) + "]";
        json_object* item = json_object_array_get_idx(v, p);
        // json-c hands back a JSON null as a null pointer. The empty optional keeps the position
        // taken, so the packages after it keep their index.
        if (!item) { // an empty slot
            out.emplace_back();
            continue;
        }
        r.Keys(item, entry, {"name", "version", "label", "extra", "files", "options"});
        ExtensionPackageDesc package;
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        package.name = r.String(name, entry + ".name");
        // insert answers false in its second member when the name is already there, so the test
        // and the registration are one step.
        if (!names.insert(package.name).second) r.Fail(entry, "duplicate name \"" + package.name + "\"");
        if (json_object* x = Reader::Get(item, "version")) package.version = r.String(x, entry + ".version");
        if (json_object* x = Reader::Get(item, "label")) package.label = r.String(x, entry + ".label");
        if (json_object* x = Reader::Get(item, "extra")) package.extra = r.String(x, entry + ".extra");
        if (json_object* files = Reader::Get(item, "files")) {
            r.Array(files, entry + ".files");
            for (std::size_t f = 0; f < json_object_array_length(files); ++f) {
                const std::string fileEntry = entry + ".files[" + std::to_string(f) + "]";
                json_object* fileItem = json_object_array_get_idx(files, f);
                r.Keys(fileItem, fileEntry, {"file", "kind", "init", "final", "functions"});
                ExtensionFileDesc file;
                json_object* fileName = Reader::Get(fileItem, "file");
                if (!fileName) r.Fail(fileEntry, "has no \"file\"");
                file.fileName = r.String(fileName, fileEntry + ".file");
                if (json_object* x = Reader::Get(fileItem, "kind"))
                    file.kind = std::int32_t(r.Int(x, fileEntry + ".kind", 0, 0x7FFFFFFF));
                if (json_object* x = Reader::Get(fileItem, "init"))
                    file.initialisation = r.String(x, fileEntry + ".init");
                if (json_object* x = Reader::Get(fileItem, "final"))
                    file.finalisation = r.String(x, fileEntry + ".final");
                if (json_object* functions = Reader::Get(fileItem, "functions")) {
                    r.Array(functions, fileEntry + ".functions");
                    for (std::size_t i = 0; i < json_object_array_length(functions); ++i) {
                        const std::string fe = fileEntry + ".functions[" + std::to_string(i) + "]";
                        json_object* fi = json_object_array_get_idx(functions, i);
                        r.Keys(fi, fe, {"name", "external", "id", "kind", "returns", "args"});
                        ExtensionFunctionDesc function;
                        json_object* fn = Reader::Get(fi, "name");
                        if (!fn) r.Fail(fe, "has no \"name\"");
                        function.name = r.String(fn, fe + ".name");
                        // The external name starts as the function's own name and is replaced just
                        // below if "external" is given, so a function exported under the same name
                        // need not repeat it.
                        function.externalName = function.name;
                        if (json_object* x = Reader::Get(fi, "external"))
                            function.externalName = r.String(x, fe + ".external");
                        // 0 marks a function that still needs a number. It cannot be mistaken for
                        // a given id, because the range check below starts at 1.
                        function.id = 0;
                        if (json_object* x = Reader::Get(fi, "id")) {
                            // Id 0 would name the function 500000, which callers refuse.
                            function.id = std::int32_t(r.Int(x, fe + ".id", 1, 65535));
                            if (!ids.insert(function.id).second)
                                r.Fail(fe, "duplicate id " + std::to_string(function.id));
                        }
                        if (json_object* x = Reader::Get(fi, "kind"))
                            function.kind = std::int32_t(r.Int(x, fe + ".kind", 0, 0x7FFFFFFF));
                        if (json_object* x = Reader::Get(fi, "returns"))
                            function.returnType = ReadValueType(r, x, fe + ".returns");
                        if (json_object* x = Reader::Get(fi, "args")) {
                            r.Array(x, fe + ".args");
                            // Types are appended in the order listed, so the position in "args" is
                            // the position of the argument. Without "args" nothing is appended.
                            for (std::size_t a = 0; a < json_object_array_length(x); ++a)
                                function.argumentTypes.push_back(ReadValueType(
                                    r, json_object_array_get_idx(x, a), fe + ".args[" + std::to_string(a) + "]"));
                        }
                        file.functions.push_back(function);
                    }
                }
                package.files.push_back(std::move(file));
            }
        }
        if (json_object* options = Reader::Get(item, "options")) {
            r.Array(options, entry + ".options");
            for (std::size_t o = 0; o < json_object_array_length(options); ++o) {
                const std::string oe = entry + ".options[" + std::to_string(o) + "]";
                json_object* oi = json_object_array_get_idx(options, o);
                r.Keys(oi, oe, {"name", "type", "value"});
                ExtensionOptionDesc option;
                json_object* on = Reader::Get(oi, "name");
                if (!on) r.Fail(oe, "has no \"name\"");
                option.name = r.String(on, oe + ".name");
                // The value is read as text whatever "type" says, and the two are not compared
                // here.
                if (json_object* x = Reader::Get(oi, "value")) option.value = r.String(x, oe + ".value");
                if (json_object* x = Reader::Get(oi, "type")) {
                    // These codes differ from those of ReadValueType: here number is 1 and string
                    // is 2, there string is 1 and number is 2. The two must not be merged.
                    const std::string type = r.String(x, oe + ".type");
                    if (type == "bool")
                        option.type = 0;
                    else if (type == "number")
                        option.type = 1;
                    else if (type == "string")
                        option.type = 2;
                    else
                        r.Fail(oe + ".type", "expected \"bool\", \"number\" or \"string\"");
                }
                package.options.push_back(std::move(option));
            }
        }
        out.emplace_back(std::move(package));
    }
    // Functions without an id take the next free ones, after every given id.
    std::int32_t next = ids.empty() ? 1 : *ids.rbegin() + 1;
    // This has to wait until the last package is read, since a later one may still claim an id.
    // With 3 and 7 given, the unnumbered functions get 8, 9 and so on, in package, file and
    // function order; the gaps below 7 stay unused. With no ids given the count starts at 1. Empty
    // slots are skipped. Adding or moving an unnumbered function therefore shifts the ids of the
    // unnumbered ones after it.
    for (auto& package : out)
        if (package)
            for (ExtensionFileDesc& file : package->files)
                for (ExtensionFunctionDesc& function : file.functions)
                    if (function.id == 0) function.id = next++;
}

} // namespace qfbuild::projectread
