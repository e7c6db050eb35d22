// Reads UI layers: flex panel trees and the elements they hold.
#include "builder/ProjectRead.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>

namespace qfbuild::projectread {

// ---------------------------------------------------------------------------------------------
// UI layers

// A style enumeration by name: the names are the layout's own numbers in order.
std::uint32_t ReadEnum(const Reader& r, json_object* v, const std::string& entry,
                       std::initializer_list<const char*> names) {
    // Returns the position of the text in names, so the order of each caller's list is part of the
    // output. With the flex directions column, column_reverse, row, row_reverse, "row" gives 2.
    // Inserting a name in the middle would renumber those after it.
    const std::string name = r.String(v, entry);
    std::uint32_t i = 0;
    for (const char* n : names) {
        if (name == n) return i;
        ++i;
    }
    // Reached only when no name matched. Builds the quoted, comma-separated list of accepted names
    // for the message; the separator is left out while known is still empty.
    std::string known;
    for (const char* n : names) known += std::string(known.empty() ? "" : ", ") + "\"" + n + "\"";
    // No return follows, so the function relies on Fail not returning.
    r.Fail(entry, "unknown value \"" + name + "\" (one of " + known + ")");
}

// Shared by align_items, align_content and align_self. "justify" has a shorter list of its own, in
// which "start" is 0 and not 1 as here, so the two can't be swapped.
const std::initializer_list<const char*> kAlignNames = {
    "auto", "start", "center", "end", "stretch", "baseline", "space_between", "space_around", "space_evenly"};

// A length: a number of points, a text "N%" of percent, "auto", or null for none.
UILengthDesc ReadLength(const Reader& r, json_object* v, const std::string& entry) {
    // The second member is the unit: 0 none, 1 points, 2 percent, 3 auto. json-c represents a JSON
    // null as a null pointer, so a null inside a list of edges arrives here and must be caught
    // before the type is looked at.
    if (!v) return {0, 0};
    if (json_object_is_type(v, json_type_string)) {
        const std::string t = r.String(v, entry);
        if (t == "auto") return {0, 3};
        char* end = nullptr;
        const float value = std::strtof(t.c_str(), &end);
        // The number must end exactly at the closing percent sign. For "50%" strtof stops at index
        // 2, which is size minus 1, and the result is 50 with unit 2. "50 %" and "50px" fail
        // because parsing stops too early or the last character is wrong. The finite check is
        // needed because strtof also accepts texts such as "inf" and "nan".
        if (t.size() >= 2 && t.back() == '%' && end == t.c_str() + t.size() - 1 && std::isfinite(value))
            return {value, 2};
        r.Fail(entry, "expected a number, a percentage such as \"50%\", \"auto\" or null");
    }
    const double value = r.Number(v, entry);
    if (!std::isfinite(value)) r.Fail(entry, "expected a finite number");
    return {float(value), 1};
}
// Four edges: left, right, top, bottom.
void ReadEdges(const Reader& r, json_object* v, const std::string& entry, UILengthDesc (&out)[4]) {
    // The order is left, right, top, bottom, which differs from the clockwise order of CSS: [1, 2,
    // 3, 4] gives left 1, right 2, top 3 and bottom 4. All four must be present, but a single one
    // may be null to leave that edge unset.
    r.Array(v, entry);
    if (json_object_array_length(v) != 4) r.Fail(entry, "expected four lengths: left, right, top, bottom");
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = ReadLength(r, json_object_array_get_idx(v, k), entry + "[" + std::to_string(k) + "]");
}
float ReadFinite(const Reader& r, json_object* v, const std::string& entry) {
    const double value = r.Number(v, entry);
    if (!std::isfinite(value)) r.Fail(entry, "expected a finite number");
    return float(value);
}

// "flex": { "direction": "row", "justify": "center", "align_items": "start", "align_content":
// "start", "wrap": "nowrap", "row_gap": 0, "column_gap": 0, "padding": [l, r, t, b],
// "layout_direction": "ltr" }
void ReadContainer(const Reader& r, json_object* v, const std::string& entry, UIContainerDesc& f) {
    // Used for the "flex" of a panel and of a UI layer alike, so a key added here becomes valid in
    // both. Settings that are absent keep the defaults already in f.
    r.Keys(v, entry,
           {"direction", "justify", "align_items", "align_content", "wrap", "row_gap", "column_gap", "padding",
            "layout_direction"});
    // The names cross over here: the key "direction" fills flexDirection, while the field called
    // direction is filled by "layout_direction" at the end.
    if (json_object* c = Reader::Get(v, "direction"))
        f.flexDirection = ReadEnum(r, c, entry + ".direction", {"column", "column_reverse", "row", "row_reverse"});
    if (json_object* c = Reader::Get(v, "justify"))
        f.justify = ReadEnum(r, c, entry + ".justify",
                             {"start", "center", "end", "space_between", "space_around", "space_evenly"});
    if (json_object* c = Reader::Get(v, "align_items"))
        f.alignItems = ReadEnum(r, c, entry + ".align_items", kAlignNames);
    if (json_object* c = Reader::Get(v, "align_content"))
        f.alignContent = ReadEnum(r, c, entry + ".align_content", kAlignNames);
    if (json_object* c = Reader::Get(v, "wrap"))
        f.wrap = ReadEnum(r, c, entry + ".wrap", {"nowrap", "wrap", "wrap_reverse"});
    if (json_object* c = Reader::Get(v, "row_gap")) f.rowGap = ReadFinite(r, c, entry + ".row_gap");
    if (json_object* c = Reader::Get(v, "column_gap")) f.columnGap = ReadFinite(r, c, entry + ".column_gap");
    if (json_object* c = Reader::Get(v, "padding")) ReadEdges(r, c, entry + ".padding", f.padding);
    if (json_object* c = Reader::Get(v, "layout_direction"))
        f.direction = ReadEnum(r, c, entry + ".layout_direction", {"inherit", "ltr", "rtl"});
}

// Declared ahead because the two functions call each other: ReadUINode reads a panel's children
// through ReadUINodes, which calls ReadUINode for each element.
void ReadUINodes(const Reader& r, json_object* v, const std::string& entry, const Rows& rows,
                 const std::vector<ObjectDesc>& objects, std::vector<UINodeDesc>& out);

// A node: "type" is "panel", "instance", "sequence", "sprite" or "text". Panels hold sizes,
// limits, positions, margins, grow and shrink, their "flex" settings and "children"; elements
// name their asset and give their placement, look and flex settings.
void ReadUINode(const Reader& r, json_object* v, const std::string& entry, const Rows& rows,
                const std::vector<ObjectDesc>& objects, UINodeDesc& n) {
    // Children come straight from an array and may be null or of another type, so this is checked
    // before any key is looked up.
    if (!json_object_is_type(v, json_type_object)) r.Fail(entry, "expected an object");
    json_object* type = Reader::Get(v, "type");
    if (!type) r.Fail(entry, "has no \"type\"");
    // Maps the position ReadEnum returns to the stored type number, which skips 2: "sprite" is at
    // position 3 and is stored as 5. The array and the name list below must stay in the same
    // order. The tests on n.type further down use the stored numbers.
    static const std::uint32_t kTypes[] = {1, 3, 4, 5, 6};
    n.type = kTypes[ReadEnum(r, type, entry + ".type", {"panel", "instance", "sequence", "sprite", "text"})];
    if (json_object* c = Reader::Get(v, "name")) n.name = r.String(c, entry + ".name");
    // Panels are read completely in this branch and return at its end, so the element keys further
    // down, such as "x" or "colour", are not in their key list.
    if (n.type == 1) {
        r.Keys(v, entry,
               {"type", "name", "width", "height", "min_width", "min_height", "max_width", "max_height", "position",
                "position_type", "align_self", "margin", "grow", "shrink", "clip", "flex", "children"});
        // Ties each key to the field it fills. All six go through ReadLength, so each may be
        // points, a percentage or "auto".
        const std::pair<const char*, UILengthDesc*> lengths[] = {
            {"width", &n.width},          {"height", &n.height},      {"min_width", &n.minWidth},
            {"min_height", &n.minHeight}, {"max_width", &n.maxWidth}, {"max_height", &n.maxHeight}};
        for (const auto& [key, field] : lengths)
            if (json_object* c = Reader::Get(v, key)) *field = ReadLength(r, c, entry + "." + key);
        if (json_object* c = Reader::Get(v, "position")) ReadEdges(r, c, entry + ".position", n.position);
        if (json_object* c = Reader::Get(v, "margin")) ReadEdges(r, c, entry + ".margin", n.margin);
        if (json_object* c = Reader::Get(v, "position_type"))
            n.positionType = ReadEnum(r, c, entry + ".position_type", {"static", "relative", "absolute"});
        if (json_object* c = Reader::Get(v, "align_self"))
            n.alignSelf = ReadEnum(r, c, entry + ".align_self", kAlignNames);
        if (json_object* c = Reader::Get(v, "grow")) n.grow = ReadFinite(r, c, entry + ".grow");
        if (json_object* c = Reader::Get(v, "shrink")) n.shrink = ReadFinite(r, c, entry + ".shrink");
        if (json_object* c = Reader::Get(v, "clip")) n.clipContent = r.Bool(c, entry + ".clip");
        if (json_object* c = Reader::Get(v, "flex")) ReadContainer(r, c, entry + ".flex", n.flex);
        // The children are read straight into this node's own vector, so the panel tree in the
        // description becomes a tree of nested vectors.
        if (json_object* c = Reader::Get(v, "children"))
            ReadUINodes(r, c, entry + ".children", rows, objects, n.children);
        return;
    }
    // The asset's key depends on the type, and only the matching one goes into the key list below.
    // An "object" key in a sprite element is thus not among the accepted keys.
    const char* assetKey = n.type == 3 ? "object" : n.type == 4 ? "sequence" : n.type == 5 ? "sprite" : "font";
    r.Keys(v, entry,
           {"type",
            "name",
            assetKey,
            "id",
            "creation_code",
            "pre_create_code",
            "x",
            "y",
            "xscale",
            "yscale",
            "angle",
            "colour",
            "speed",
            "speed_type",
            "frame",
            "text",
            "frame_width",
            "frame_height",
            "wrap",
            "anchor",
            "visible",
            "stretch_width",
            "stretch_height",
            "tile_horizontal",
            "tile_vertical",
            "keep_aspect"});
    json_object* asset = Reader::Get(v, assetKey);
    // Only a text element (type 6) may leave out its asset; n.asset then keeps its default.
    if (!asset && n.type != 6) r.Fail(entry, std::string("has no \"") + assetKey + "\"");
    if (asset && n.type == 3 && json_object_is_type(asset, json_type_string)) {
        std::vector<std::string> names;
        // An absent object adds an empty name instead of being skipped, so that a position in
        // names stays the object's index. Only instances can name their asset; the other elements,
        // and instances given a number, take the branch below.
        for (const ObjectDesc& o : objects) names.push_back(o.present ? o.name : std::string());
        n.asset = ObjectReference(r, asset, names, entry + ".object");
    } else if (asset) {
        n.asset = std::int32_t(r.Int(asset, entry + "." + assetKey, -1, 0xFFFFFF));
    }
    if (n.type != 3) {
        // The key list above is shared by all elements and contains these three, so they have to
        // be refused here for anything that isn't an instance.
        for (const char* key : {"id", "creation_code", "pre_create_code"})
            if (Reader::Get(v, key)) r.Fail(entry, std::string("\"") + key + "\" belongs to instances");
    } else {
        // Instance ids below 100000 are refused; the upper bound is the largest int32.
        if (json_object* c = Reader::Get(v, "id"))
            n.instanceId = std::int32_t(r.Int(c, entry + ".id", 100000, 0x7FFFFFFF));
        // The description names the code, but the node stores a number: rows.Find turns the name
        // into it. The pre-create code works the same way.
        if (json_object* c = Reader::Get(v, "creation_code"))
            n.creationCode = std::int32_t(rows.Find(r, r.String(c, entry + ".creation_code"), entry));
        if (json_object* c = Reader::Get(v, "pre_create_code"))
            n.preCreateCode = std::int32_t(rows.Find(r, r.String(c, entry + ".pre_create_code"), entry));
    }
    // Positions are whole numbers from -16777216 to 16777216, which fits an int32 with room to
    // spare.
    if (json_object* c = Reader::Get(v, "x")) n.x = std::int32_t(r.Int(c, entry + ".x", -(1 << 24), 1 << 24));
    if (json_object* c = Reader::Get(v, "y")) n.y = std::int32_t(r.Int(c, entry + ".y", -(1 << 24), 1 << 24));
    // The keys "speed" and "frame" fill imageSpeed and imageIndex; the other names match their
    // fields. Only keys that are present are written, so the defaults in n survive.
    const std::pair<const char*, float*> numbers[] = {
        {"xscale", &n.xscale},           {"yscale", &n.yscale},    {"angle", &n.angle},
        {"speed", &n.imageSpeed},        {"frame", &n.imageIndex}, {"frame_width", &n.frameWidth},
        {"frame_height", &n.frameHeight}};
    for (const auto& [key, field] : numbers)
        if (json_object* c = Reader::Get(v, key)) *field = ReadFinite(r, c, entry + "." + key);
    // The limit is the full 32 bits, more than an int32 can hold, hence the 64-bit literal and the
    // unsigned cast.
    if (json_object* c = Reader::Get(v, "colour"))
        n.colour = std::uint32_t(r.Int(c, entry + ".colour", 0, 0xFFFFFFFFll));
    // Written as the number 0 or 1 here, whereas a sequence's own "speed_type" is a word.
    if (json_object* c = Reader::Get(v, "speed_type"))
        n.speedType = std::int32_t(r.Int(c, entry + ".speed_type", 0, 1));
    if (json_object* c = Reader::Get(v, "anchor")) n.anchor = std::int32_t(r.Int(c, entry + ".anchor", 0, 8));
    if (json_object* c = Reader::Get(v, "text")) {
        // Only "text" is tied to the type. The other text settings, such as "wrap" and
        // "frame_width", are read for any element.
        if (n.type != 6) r.Fail(entry, "\"text\" belongs to text items");
        n.text = r.String(c, entry + ".text");
    }
    const std::pair<const char*, bool*> flags[] = {{"wrap", &n.wrap},
                                                   {"visible", &n.visible},
                                                   {"stretch_width", &n.stretchWidth},
                                                   {"stretch_height", &n.stretchHeight},
                                                   {"tile_horizontal", &n.tileHorizontal},
                                                   {"tile_vertical", &n.tileVertical},
                                                   {"keep_aspect", &n.keepAspect}};
    for (const auto& [key, field] : flags)
        if (json_object* c = Reader::Get(v, key)) *field = r.Bool(c, entry + "." + key);
}

void ReadUINodes(const Reader& r, json_object* v, const std::string& entry, const Rows& rows,
                 const std::vector<ObjectDesc>& objects, std::vector<UINodeDesc>& out) {
    r.Array(v, entry);
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        UINodeDesc n;
        // A fresh node is filled for each element, and the index is added to the entry, so a deep
        // error reads like ui_layers[0].children[2].children[0].
        ReadUINode(r, json_object_array_get_idx(v, i), entry + "[" + std::to_string(i) + "]", rows, objects, n);
        out.push_back(std::move(n));
    }
}

// "ui_layers": [{ "name": "hud", "draw_space": "gui" | "view", "visible": true, "flex": {...},
// "children": [nodes] }]
void ReadUILayers(const Reader& r, json_object* v, const Rows& rows, const std::vector<ObjectDesc>& objects,
                  std::vector<UILayerDesc>& out) {
    r.Array(v, "ui_layers");
    // Lives outside the loop, so that a name is compared with those of all the layers before it.
    std::set<std::string> names;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        const std::string entry = "ui_layers[" + std::to_string(i) + "]";
        json_object* item = json_object_array_get_idx(v, i);
        r.Keys(item, entry, {"name", "draw_space", "visible", "flex", "children"});
        UILayerDesc l;
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        l.name = r.String(name, entry + ".name");
        if (l.name.empty()) r.Fail(entry + ".name", "a UI layer needs a name");
        if (!names.insert(l.name).second) r.Fail(entry, "duplicate name \"" + l.name + "\"");
        // Shifts ReadEnum's position up by one: "gui" is stored as 1 and "view" as 2. A layer
        // without the key keeps the default.
        if (json_object* c = Reader::Get(item, "draw_space"))
            l.drawSpace = 1 + ReadEnum(r, c, entry + ".draw_space", {"gui", "view"});
        if (json_object* c = Reader::Get(item, "visible")) l.visible = r.Bool(c, entry + ".visible");
        if (json_object* c = Reader::Get(item, "flex")) ReadContainer(r, c, entry + ".flex", l.flex);
        if (json_object* c = Reader::Get(item, "children"))
            ReadUINodes(r, c, entry + ".children", rows, objects, l.children);
        // Moves the layer with its whole node tree instead of copying it; l must not be used after
        // this line.
        out.push_back(std::move(l));
    }
}

} // namespace qfbuild::projectread
