// Sections:
//   Records          lookups of the data, skins, curves and timeline sampling
//   Atlas            the atlas text reader
//   JSON helpers     numbers, texts and colours with their refusals
//   Attachments      bones, slots, constraints, and the region, mesh, bounding-box, clipping and
//                    path attachments of the skins
//   Animations       bone, slot, constraint, deform, event and draw-order timelines
//   Skeleton         the top-level reader
#include "Files/Sprite/Skeleton_Data.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// ---------------------------------------------------------------------------------------------
// Records

SkeletonData::~SkeletonData() {
    // The data owns its attachments through this list alone. Skin entries and deform timelines
    // hold plain pointers to the same objects, and AddFrom can put one attachment into several
    // skins, so nothing else may delete them and none of those pointers may be used after the data
    // is gone.
    for (SkeletonAttachment* a : attachments) delete a;
}

namespace {
// Linear search that gives the index of the first item with this name, or -1. The readers below
// use it both to turn names into indices and to refuse a name that is already taken.
template <class T> int SkeletonFindByName(const std::vector<T>& items, const std::string& name) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return int(i);
    return -1;
}
} // namespace

int SkeletonData::FindBone(const std::string& name) const {
    return SkeletonFindByName(bones, name);
}
int SkeletonData::FindSlot(const std::string& name) const {
    return SkeletonFindByName(slots, name);
}
int SkeletonData::FindSkin(const std::string& name) const {
    return SkeletonFindByName(skins, name);
}
int SkeletonData::FindAnimation(const std::string& name) const {
    return SkeletonFindByName(animations, name);
}
int SkeletonData::FindEvent(const std::string& name) const {
    return SkeletonFindByName(events, name);
}

const SkeletonAtlasRegion* SkeletonAtlas::FindRegion(const std::string& name) const {
    // The pointer given back points into the regions vector, so it holds only while that vector is
    // neither changed nor destroyed. Attachments keep such a pointer: the atlas has to outlive the
    // skeleton read with it and must not be read again in between.
    const int i = SkeletonFindByName(regions, name);
    return i < 0 ? nullptr : &regions[i];
}

// Slot and name form the key together: the same name may stand under two slots with different
// attachments. Null means that this skin has nothing there.
SkeletonAttachment* SkeletonSkinData::Find(int slot, const std::string& name) const {
    for (const SkeletonSkinEntry& e : entries)
        if (e.slot == slot && e.name == name) return e.attachment;
    return nullptr;
}

// Entries already present win over those of the other skin, as do earlier entries of the other
// skin over later ones with the same slot and name. The attachment pointers are shared, not
// cloned. Adding a skin to itself changes nothing, since each entry is found before a push could
// disturb the loop.
void SkeletonSkinData::AddFrom(const SkeletonSkinData& other) {
    for (const SkeletonSkinEntry& e : other.entries)
        if (!Find(e.slot, e.name)) entries.push_back(e);
}

// Computes the four corners of a region attachment relative to its bone, in the order bottom-left,
// top-left, top-right, bottom-right. UpdateUvs lists its corners in the same order, so the two
// must be changed together. Call it again after changing the size, scale, rotation, position or
// region.
void SkeletonAttachment::UpdateRegionOffsets() {
    float lx = -width / 2 * scaleX, ly = -height / 2 * scaleY, lx2 = -lx, ly2 = -ly;
    if (region && region->OriginalWidth() > 0 && region->OriginalHeight() > 0) {
        // A region packed without its blank border covers only its part of the attachment.
        const float sx = width / float(region->OriginalWidth()) * scaleX;
        // sx and sy are attachment units per pixel of the original image. With width 100, scaleX
        // 1, an original width of 50 and a packed part 40 wide at offsetX 5, sx is 2, lx goes from
        // -50 to -40 and lx2 becomes -40 + 80 = 40.
        const float sy = height / float(region->OriginalHeight()) * scaleY;
        // offsetY is added to the bottom edge, so it counts upwards from the bottom of the
        // original image. UpdateUvs relies on the same direction when it works out the blank rows
        // at the top.
        lx += float(region->offsetX) * sx, ly += float(region->offsetY) * sy;
        lx2 = lx + float(region->width) * sx, ly2 = ly + float(region->height) * sy;
    }
    // Rotation is in degrees and turns anticlockwise with y pointing up. The corners are already
    // scaled here, so the order is scale, turn, then shift by x and y; another order would skew or
    // displace the quad.
    const float r = rotation * 3.14159265f / 180, c = std::cos(r), s = std::sin(r);
    const float corners[8] = {lx, ly, lx, ly2, lx2, ly2, lx2, ly};
    for (int i = 0; i < 8; i += 2) {
        offset[i] = corners[i] * c - corners[i + 1] * s + x;
        offset[i + 1] = corners[i] * s + corners[i + 1] * c + y;
    }
}

// Maps a point of the upright packed image (s to the right, t down, both 0 to 1) to page
// coordinates. It first finds where the point lies within the packed rectangle as x and y, then
// blends between the rectangle's edges. Values outside 0 to 1 are not clamped and land outside the
// rectangle.
void SkeletonAtlasRegion::PageUv(float s, float t, float& pu, float& pv) const {
    // Turned anticlockwise on the page: the image's top edge runs up its packed left side.
    float x = s, y = t;
    switch (degrees) {
        case 90:
            // Traced for a quarter turn: the image's top-left (0, 0) gives (0, 1), the lower left
            // of the packed rectangle, and its top-right (1, 0) gives (0, 0), the upper left.
            x = t, y = 1 - s;
            break;
        case 180:
            x = 1 - s, y = 1 - t;
            break;
        case 270:
            // Here the top edge runs down the right side: (0, 0) goes to (1, 0) and (1, 0) goes to
            // (1, 1).
            x = 1 - t, y = s;
            break;
        default:
            break;
    }
    pu = u + x * (u2 - u), pv = v + y * (v2 - v);
}

// Fills uvs for the four region corners and meshUvs for the mesh vertices, both through PageUv so
// that turned regions come out right. It reads region and regionUvs, so those have to be set
// first; run it again when either changes.
void SkeletonAttachment::UpdateUvs() {
    // Stands in for a missing region: the attachment's uvs then span the full 0 to 1 range instead
    // of a null pointer being followed.
    SkeletonAtlasRegion whole;
    whole.u = 0, whole.v = 0, whole.u2 = 1, whole.v2 = 1;
    const SkeletonAtlasRegion& r = region ? *region : whole;
    // Corners bottom-left, top-left, top-right, bottom-right of the image.
    const float corners[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 8; i += 2) r.PageUv(corners[i], corners[i + 1], uvs[i], uvs[i + 1]);
    // Mesh uvs are in the original image; a region packed without its blank border holds only
    // part of it (its top edge origH - offsetY - height down from the image's).
    const float ow = float(r.OriginalWidth()), oh = float(r.OriginalHeight());
    // A region whose size was never given has width or height 0; 1 takes its place so that the
    // divisions below stay defined.
    const float rw = r.width > 0 ? float(r.width) : 1, rh = r.height > 0 ? float(r.height) : 1;
    // Only a region with a blank border cut away needs its mesh uvs converted. Without an offset
    // or a size difference the original and the packed image are the same, and the uvs go to
    // PageUv as they are.
    const bool stripped = region && ow > 0 && oh > 0 && (r.offsetX || r.offsetY || ow != rw || oh != rh);
    // For attachments without regionUvs, such as plain regions, this leaves meshUvs empty and the
    // loop does nothing.
    meshUvs.resize(regionUvs.size());
    for (std::size_t i = 0; i + 1 < regionUvs.size(); i += 2) {
        float s = regionUvs[i], t = regionUvs[i + 1];
        // Goes from a fraction of the original to pixels, takes off the blank border, and divides
        // by the packed size. With an original of 100 by 100, a packed part of 80 by 80, offsetX
        // 10 and offsetY 5, the top border is 100 - 5 - 80 = 15. So s = 0.1 gives 0 and s = 0.9
        // gives 1, while t = 0.15 gives 0 and t = 0.95 gives 1.
        if (stripped) s = (s * ow - float(r.offsetX)) / rw, t = (t * oh - (oh - float(r.offsetY) - rh)) / rh;
        r.PageUv(s, t, meshUvs[i], meshUvs[i + 1]);
    }
}

// Turns the fraction t of the time between two keys into the fraction of the way between their
// values. Stepped yields 0, which keeps the earlier key's value for the full span. A bezier may
// yield less than 0 or more than 1, because its cy values are not limited, so callers must accept
// overshoot.
float SkeletonCurve::Apply(float t) const {
    if (kind == kStepped) return 0;
    if (kind == kLinear) return t;
    // The bezier's x grows with its parameter (the reader keeps cx1, cx2 in 0..1), so the
    // parameter for x = t is found by halving.
    float lo = 0, hi = 1, s = t;
    // Sixteen halvings pin the parameter to within 1/65536 of the 0 to 1 range, at a fixed cost
    // for any curve. The search needs x to rise with s; with cx1 or cx2 outside 0 to 1 it could
    // settle on a wrong branch.
    for (int i = 0; i < 16; ++i) {
        s = (lo + hi) / 2;
        const float is = 1 - s, x = 3 * is * is * s * cx1 + 3 * is * s * s * cx2 + s * s * s;
        (x < t ? lo : hi) = s;
    }
    const float is = 1 - s;
    // The same cubic as for x, with end points 0 and 1, but with the cy values. For control points
    // (0, 0) and (1, 1) both cubics are equal, so the result is t again, apart from the small
    // search error.
    return 3 * is * is * s * cy1 + 3 * is * s * s * cy2 + s * s * s;
}

// ---------------------------------------------------------------------------------------------
// Atlas

namespace {

// One line: its text without the line end, and whether it was blank.
struct AtlasLine {
    std::string text;
    bool blank = true;
};

// Strips blanks, tabs and carriage returns from both ends, so that text with CR LF line ends reads
// like text with LF alone. Blanks inside are kept, which lets page and region names hold them.
std::string AtlasTrim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// "a, b[, c, d]" as up to four integers; the count read.
int AtlasInts(const std::string& value, int out[4]) {
    // Gives -1 when the text holds anything but integers or more than four of them, and 0 for an
    // empty text. "10, 20" and "10 20" both give 2, while "true" and "1.5" give -1. The reader
    // therefore calls it on each value and looks at the count only for keys that want numbers.
    int n = 0;
    const char* p = value.c_str();
    while (n < 4 && *p) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // end equals p when no digit was read; without this test the loop would stand still. The
        // range test also catches numbers too long for strtol, which come back as the limits of
        // long, and it keeps sums such as x plus width well inside an int.
        if (end == p || v < -1000000 || v > 1000000) return -1;
        out[n++] = int(v);
        p = end;
        while (*p == ' ' || *p == ',') ++p;
    }
    return *p ? -1 : n;
}

} // namespace

bool Skeleton_ReadAtlas(const char* text, std::size_t length, SkeletonAtlas& out, std::string& error) {
    // Reads line by line with a small state: whether a page is open, whether that page has its
    // size, and which region is current. A blank line closes the page, the next line names a new
    // one, and inside a page a line without a colon starts a region. After a failure out may hold
    // the part read so far, so it should not be used.
    out.pages.clear();
    out.regions.clear();
    bool inPage = false, pageSized = false;
    // Points at the last element of out.regions. Adding a region may move the vector's contents,
    // so the pointer is taken anew after each emplace_back.
    SkeletonAtlasRegion* region = nullptr;
    int lineNumber = 0;
    auto fail = [&](const char* what) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " (atlas line %d)", lineNumber);
        // Line numbers count from 1 and include blank lines, as an editor shows them. A page whose
        // missing size shows only at the end of the text is reported with the number of the last
        // line.
        error = std::string(what) + buf;
        return false;
    };
    // True when the current page may be closed: either none is open or its size is known. The size
    // matters because the last loop divides by it.
    auto finishPage = [&]() { return !inPage || pageSized; };
    std::size_t at = 0;
    while (at < length) {
        std::size_t end = at;
        while (end < length && text[end] != '\n') ++end;
        const std::string line = AtlasTrim(std::string(text + at, end - at));
        // Steps over the newline. On a last line without one this passes length, which ends the
        // loop just as well.
        at = end + 1;
        ++lineNumber;
        if (line.empty()) {
            if (!finishPage()) return fail("atlas page without size");
            inPage = false, region = nullptr;
            continue;
        }
        const std::size_t colon = line.find(':');
        if (!inPage) {
            if (colon != std::string::npos && !out.pages.empty()) {
                // Properties after a blank line inside a page's regions: some writers put blank
                // lines there; they stay with the last region.
                if (!region) return fail("atlas property without page");
            } else {
                // The entire line is the name. The new page starts without a size and without a
                // region, so the properties that follow go to the page until a region is named.
                out.pages.emplace_back();
                out.pages.back().name = line;
                inPage = true, pageSized = false, region = nullptr;
                continue;
            }
        }
        if (colon == std::string::npos) {
            // The size has to come before the first region, so that no region can belong to a page
            // of unknown size.
            if (!pageSized) return fail("atlas page without size");
            out.regions.emplace_back();
            region = &out.regions.back();
            // The page is kept as an index for now, because out.pages may still grow and move. The
            // pointer to it is set once everything has been read.
            region->name = line, region->page = int(out.pages.size()) - 1;
            continue;
        }
        // Splits at the first colon, so a value may hold further colons.
        const std::string key = AtlasTrim(line.substr(0, colon)), value = AtlasTrim(line.substr(colon + 1));
        int v[4] = {};
        const int n = AtlasInts(value, v);
        // Until a region is named, properties belong to the page. Only the size and the
        // premultiplied-alpha mark are used; other page keys are skipped without an error.
        if (!region) {
            SkeletonAtlasPage& page = out.pages.back();
            if (key == "size") {
                if (n != 2 || v[0] <= 0 || v[1] <= 0) return fail("atlas page size is not two positive numbers");
                page.width = v[0], page.height = v[1], pageSized = true;
            } else if (key == "pma") {
                page.premultiplied = value == "true";
            }
            continue;
        }
        // Each key is first tried together with the count of numbers it needs. A known key with a
        // wrong count falls through to a refusal further down, and a key not listed here is
        // ignored.
        if (key == "xy" && n == 2) {
            region->x = v[0], region->y = v[1];
        } else if (key == "size" && n == 2) {
            region->width = v[0], region->height = v[1];
        } else if (key == "bounds" && n == 4) {
            region->x = v[0], region->y = v[1], region->width = v[2], region->height = v[3];
        } else if (key == "xy" || key == "size" || key == "bounds") {
            return fail("atlas region placement is not a list of numbers");
        } else if (key == "orig" && n == 2) {
            region->originalWidth = v[0], region->originalHeight = v[1];
        } else if (key == "offset" && n == 2) {
            region->offsetX = v[0], region->offsetY = v[1];
        } else if (key == "offsets" && n == 4) {
            // One line for what "offset" and "orig" give separately: the offset x and y, then the
            // original width and height.
            region->offsetX = v[0], region->offsetY = v[1], region->originalWidth = v[2], region->originalHeight = v[3];
        } else if (key == "orig" || key == "offset" || key == "offsets") {
            return fail("atlas region border is not a list of numbers");
        } else if (key == "rotate") {
            // "true" is the older way to write a quarter turn and means the same as 90. Other
            // angles are refused because PageUv has no case for them and would treat them as
            // upright.
            if (value == "true")
                region->degrees = 90;
            else if (value == "false")
                region->degrees = 0;
            else if (n == 1 && (v[0] == 0 || v[0] == 90 || v[0] == 180 || v[0] == 270))
                region->degrees = v[0];
            else
                return fail("atlas region turn is not true, false, 0, 90, 180 or 270");
        }
        // Tested after each region property, so it covers "size" as well as "bounds". A negative
        // position is let through.
        if (region->width < 0 || region->height < 0) return fail("atlas region of negative size");
    }
    if (!finishPage()) return fail("atlas page without size");
    // Runs after the last line because only now do the page and region vectors keep their places.
    // The pageRef pointers lead into out.pages, so a copy of the atlas would still point to the
    // pages of the one it was copied from.
    for (SkeletonAtlasRegion& r : out.regions) {
        SkeletonAtlasPage& p = out.pages[r.page];
        r.pageRef = &p;
        // The page's width and height are above 0 here: a size of 0 or less was refused, and so
        // was a page without one.
        r.u = float(r.x) / p.width, r.v = float(r.y) / p.height;
        // A region turned a quarter lies on its page with its width and height swapped.
        const bool quarter = r.degrees == 90 || r.degrees == 270;
        const int packedWidth = quarter ? r.height : r.width, packedHeight = quarter ? r.width : r.height;
        // Example on a page 100 wide: a region at x 10, 30 wide, 20 high and turned by 90 takes 20
        // pixels across, so u is 0.1 and u2 is (10 + 20) / 100 = 0.3.
        r.u2 = float(r.x + packedWidth) / p.width, r.v2 = float(r.y + packedHeight) / p.height;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// JSON helpers

namespace {

// The deepest nesting the JSON parser accepts. Anything deeper is reported as a parse error.
constexpr int kSkeletonJsonDepth = 64;

// Carries what the reading steps share: the skeleton being filled, the atlas to look regions up
// in, and the first error. It owns neither pointer. Each step returns false after a refusal and
// its callers pass that straight up, so reading stops at the first fault in the data.
struct SkeletonJsonReader {
    std::string error;
    const SkeletonAtlas* atlas = nullptr;
    SkeletonData* data = nullptr;

    bool Fail(const std::string& message) {
        // The first message is the one nearest to the cause, so later ones do not replace it.
        // Returning false lets a caller refuse with a single "return Fail(...)".
        if (error.empty()) error = message;
        return false;
    }

    // Null covers several cases alike: o is null or not an object, the key is absent, or its value
    // is JSON null, which json-c represents as a null pointer. The result is borrowed from the
    // tree and must not be released.
    static json_object* Get(json_object* o, const char* key) {
        json_object* v = nullptr;
        return o && json_object_is_type(o, json_type_object) && json_object_object_get_ex(o, key, &v) ? v : nullptr;
    }

    // A number under key, def when absent; refuses other kinds and non-finite numbers.
    bool Num(json_object* o, const char* key, float def, float& out, const std::string& where) {
        json_object* v = Get(o, key);
        if (!v || json_object_is_type(v, json_type_null)) {
            out = def;
            return true;
        }
        // json-c would convert texts and booleans to a number without complaint, so the kind is
        // checked before the value is fetched.
        if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
            return Fail(where + ": \"" + key + "\" is not a number");
        const double d = json_object_get_double(v);
        // 3e38 lies just below the largest float (about 3.4e38), so the conversion that follows
        // cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 3e38) return Fail(where + ": \"" + key + "\" is not a finite number");
        // out is written on success only, and def is passed by value. A caller may therefore give
        // the same variable as both, as the constraint readers do to let a newer key override an
        // older one.
        out = float(d);
        return true;
    }

    bool Str(json_object* o, const char* key, const std::string& def, std::string& out, const std::string& where) {
        json_object* v = Get(o, key);
        if (!v || json_object_is_type(v, json_type_null)) {
            // def may be the same string as out, as in the "inherit" lookup of ReadBones; the
            // assignment then changes nothing.
            out = def;
            return true;
        }
        if (!json_object_is_type(v, json_type_string)) return Fail(where + ": \"" + key + "\" is not a text");
        // Taken with its length, so a text that contains a zero character is not cut short.
        out.assign(json_object_get_string(v), std::size_t(json_object_get_string_len(v)));
        return true;
    }

    bool Bool(json_object* o, const char* key, bool def, bool& out, const std::string& where) {
        json_object* v = Get(o, key);
        if (!v || json_object_is_type(v, json_type_null)) {
            out = def;
            return true;
        }
        if (!json_object_is_type(v, json_type_boolean)) return Fail(where + ": \"" + key + "\" is not true or false");
        out = json_object_get_boolean(v);
        return true;
    }

    // "RRGGBBAA" or "RRGGBB" (alpha 1).
    bool Colour(json_object* o, const char* key, SkeletonColour& out, bool* present, const std::string& where) {
        // An absent or empty colour leaves out as the caller set it up and only clears present.
        // Example: "FF800040" gives red 1, green 128/255 or about 0.5, blue 0 and alpha 64/255 or
        // about 0.25.
        std::string hex;
        if (!Str(o, key, "", hex, where)) return false;
        if (present) *present = !hex.empty();
        if (hex.empty()) return true;
        if (hex.size() != 8 && hex.size() != 6) return Fail(where + ": colour \"" + hex + "\" is not RRGGBBAA");
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            char* end = nullptr;
            const std::string pair = hex.substr(i, 2);
            const long v = std::strtol(pair.c_str(), &end, 16);
            // strtol skips leading blanks and takes a sign, so " 5" or "-5" would pass as a
            // number; the test of the first character refuses them. *end catches a bad second
            // character, as in "5G".
            if (*end || !std::isxdigit(static_cast<unsigned char>(pair[0])))
                return Fail(where + ": colour \"" + hex + "\" is not RRGGBBAA");
            c[i / 2] = float(v) / 255;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }

    // The numbers of an array under key (absent: empty).
    bool Floats(json_object* o, const char* key, std::vector<float>& out, const std::string& where) {
        out.clear();
        json_object* v = Get(o, key);
        if (!v) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(where + ": \"" + key + "\" is not a list");
        const std::size_t n = json_object_array_length(v);
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A JSON null in the list comes back as a null pointer, which is neither kind of
            // number, and so it is refused.
            json_object* e = json_object_array_get_idx(v, i);
            if (!json_object_is_type(e, json_type_double) && !json_object_is_type(e, json_type_int))
                return Fail(where + ": \"" + key + "\" holds something else than numbers");
            const double d = json_object_get_double(e);
            if (!std::isfinite(d) || std::fabs(d) > 3e38)
                return Fail(where + ": \"" + key + "\" holds a number that is not finite");
            out.push_back(float(d));
        }
        return true;
    }

    template <class F> bool EachMember(json_object* o, const std::string& where, F&& each) {
        // An absent object counts as an empty one, which makes optional sections need no test of
        // their own. The callback's value may be null for a JSON null member, so a callback has to
        // accept that.
        if (!o) return true;
        if (!json_object_is_type(o, json_type_object)) return Fail(where + " is not an object");
        json_object_object_foreach(o, key, value) {
            if (!each(std::string(key), value)) return false;
        }
        return true;
    }

    template <class F> bool EachElement(json_object* o, const std::string& where, F&& each) {
        if (!o) return true;
        if (!json_object_is_type(o, json_type_array)) return Fail(where + " is not a list");
        const std::size_t n = json_object_array_length(o);
        for (std::size_t i = 0; i < n; ++i) {
            json_object* e = json_object_array_get_idx(o, i);
            // With each element known to be an object, the animation code can go through the same
            // list a second time by index and read further keys without checking again.
            if (!json_object_is_type(e, json_type_object)) return Fail(where + " holds something else than objects");
            if (!each(e)) return false;
        }
        return true;
    }

    bool ReadBones(json_object* root);
    bool ReadSlots(json_object* root);
    bool ReadConstraints(json_object* root);
    bool NamedBones(json_object* c, const std::string& where, std::vector<int>& bones);
    bool ConstrainedBones(json_object* c, const std::string& where, std::vector<int>& bones, int& target);
    bool Choice(json_object* o, const char* key, const char* const* names, int count, int def, int& out,
                const std::string& where);
    bool ReadDeform(SkeletonAnimationData& anim, const std::string& skin, const std::string& slot,
                    const std::string& attachment, json_object* keys, const std::string& where);
    bool ReadSkins(json_object* root);
    bool ReadSkin(const std::string& name, json_object* slots);
    bool ReadAttachment(SkeletonSkinData& skin, int slot, const std::string& key, json_object* o);
    bool ReadVertices(SkeletonAttachment& a, json_object* o, int vertexCount, const std::string& where);
    bool ReadEvents(json_object* root);
    bool ReadAnimation(const std::string& name, json_object* o);
    bool ReadKeys(SkeletonTimeline& t, json_object* keys, const char* const* valueKeys, const float* defaults,
                  const std::string& where);
    bool ReadCurve(json_object* key, SkeletonCurve& curve, const std::string& where);
};

// ---------------------------------------------------------------------------------------------
// Attachments

bool SkeletonJsonReader::ReadBones(json_object* root) {
    // Bones come before everything else, because slots, constraints, weighted vertices and
    // animations look them up by name or index. In the finished list the root is first and each
    // parent stands before its children, so one pass in list order can work out parents before
    // children.
    json_object* bones = Get(root, "bones");
    if (!bones) return Fail("the skeleton has no \"bones\"");
    return EachElement(bones, "\"bones\"", [&](json_object* b) {
        SkeletonBoneData bone;
        // The index is the place the bone will take when it is pushed at the end. Nothing may be
        // added to data->bones in between.
        bone.index = int(data->bones.size());
        const std::string where = "bone " + std::to_string(bone.index);
        std::string parent;
        if (!Str(b, "name", "", bone.name, where) || !Str(b, "parent", "", parent, where)) return false;
        if (bone.name.empty()) return Fail(where + " has no name");
        if (data->FindBone(bone.name) >= 0) return Fail("bone \"" + bone.name + "\" is named twice");
        if (!parent.empty()) {
            // Parents come first: a parent named later (or the bone itself) would be a cycle.
            bone.parent = data->FindBone(parent);
            if (bone.parent < 0)
                return Fail("bone \"" + bone.name + "\": parent \"" + parent + "\" is not an earlier bone");
        } else if (bone.index > 0) {
            return Fail("bone \"" + bone.name + "\" has no parent; only the first bone is the root");
        }
        if (!Num(b, "length", 0, bone.length, where) || !Num(b, "x", 0, bone.x, where) ||
            !Num(b, "y", 0, bone.y, where) || !Num(b, "rotation", 0, bone.rotation, where) ||
            !Num(b, "scaleX", 1, bone.scaleX, where) || !Num(b, "scaleY", 1, bone.scaleY, where) ||
            !Num(b, "shearX", 0, bone.shearX, where) || !Num(b, "shearY", 0, bone.shearY, where))
            return false;
        // "transform" in older data, "inherit" in newer.
        std::string inherit;
        // The older key is read first and its result serves as the default for the newer one. With
        // both present "inherit" wins, and with neither the mode is "normal".
        if (!Str(b, "transform", "normal", inherit, where) || !Str(b, "inherit", inherit, inherit, where)) return false;
        static const char* const kInherits[] = {"normal", "onlyTranslation", "noRotationOrReflection", "noScale",
                                                "noScaleOrReflection"};
        // The stored number is the position in kInherits, so that list has to keep the order of
        // the kInherit constants. -1 marks a text that matched nothing.
        bone.inherit = -1;
        for (int i = 0; i < 5; ++i)
            if (inherit == kInherits[i]) bone.inherit = i;
        if (bone.inherit < 0) return Fail("bone \"" + bone.name + "\": unknown inherit mode \"" + inherit + "\"");
        // The flag can only be cleared here, never set again, so one bone with another mode
        // settles it. ReadConstraints clears it too when there are any constraints.
        data->plainBones &= bone.inherit == kInheritNormal;
        data->bones.push_back(bone);
        return true;
    });
}

bool SkeletonJsonReader::ReadSlots(json_object* root) {
    // Slots are optional, but each one given needs an existing bone. The attachment stays a name,
    // because the skins that resolve it are read later and several skins may offer one under that
    // name.
    return EachElement(Get(root, "slots"), "\"slots\"", [&](json_object* s) {
        SkeletonSlotData slot;
        slot.index = int(data->slots.size());
        const std::string where = "slot " + std::to_string(slot.index);
        std::string bone, blend;
        if (!Str(s, "name", "", slot.name, where) || !Str(s, "bone", "", bone, where) ||
            !Str(s, "attachment", "", slot.attachment, where) || !Str(s, "blend", "normal", blend, where) ||
            !Colour(s, "color", slot.colour, nullptr, where) || !Colour(s, "dark", slot.dark, &slot.hasDark, where))
            return false;
        if (slot.name.empty()) return Fail(where + " has no name");
        if (data->FindSlot(slot.name) >= 0) return Fail("slot \"" + slot.name + "\" is named twice");
        // A missing "bone" becomes an empty name. ReadBones refuses bones without a name, so the
        // lookup fails and the slot is refused.
        slot.bone = data->FindBone(bone);
        if (slot.bone < 0) return Fail("slot \"" + slot.name + "\": bone \"" + bone + "\" not found");
        static const char* const kBlends[] = {"normal", "additive", "multiply", "screen"};
        // As with the inherit modes, the position in kBlends is the number stored.
        slot.blend = -1;
        for (int i = 0; i < 4; ++i)
            if (blend == kBlends[i]) slot.blend = i;
        if (slot.blend < 0) return Fail("slot \"" + slot.name + "\": unknown blend \"" + blend + "\"");
        data->slots.push_back(slot);
        return true;
    });
}

// The bones a constraint moves: named bones, none twice.
bool SkeletonJsonReader::NamedBones(json_object* c, const std::string& where, std::vector<int>& bones) {
    // Appends the bone indices in the order listed. That order counts: ReadConstraints takes the
    // first of two IK bones as the parent. An empty list is refused, so later code may rely on at
    // least one bone.
    json_object* names = Get(c, "bones");
    if (!names || !json_object_is_type(names, json_type_array) || json_object_array_length(names) == 0)
        return Fail(where + " has no list of bones");
    for (std::size_t i = 0; i < json_object_array_length(names); ++i) {
        json_object* n = json_object_array_get_idx(names, i);
        // An element that is not a text becomes -1 and is refused along with unknown names.
        const int b = json_object_is_type(n, json_type_string) ? data->FindBone(json_object_get_string(n)) : -1;
        if (b < 0) return Fail(where + " names a bone that does not exist");
        if (std::find(bones.begin(), bones.end(), b) != bones.end()) return Fail(where + " names a bone twice");
        bones.push_back(b);
    }
    return true;
}

// The bones a constraint moves and its target bone, none of them.
bool SkeletonJsonReader::ConstrainedBones(json_object* c, const std::string& where, std::vector<int>& bones,
                                          int& target) {
    // For IK and transform constraints, whose target is a bone. Path constraints target a slot and
    // call NamedBones directly.
    if (!NamedBones(c, where, bones)) return false;
    std::string t;
    if (!Str(c, "target", "", t, where)) return false;
    target = data->FindBone(t);
    if (target < 0) return Fail(where + ": target \"" + t + "\" not found");
    if (std::find(bones.begin(), bones.end(), target) != bones.end())
        return Fail(where + ": the target is one of its own bones");
    return true;
}

// A text under key that must be one of names (its index in out), def when absent.
bool SkeletonJsonReader::Choice(json_object* o, const char* key, const char* const* names, int count, int def, int& out,
                                const std::string& where) {
    std::string text;
    // An absent key takes the text of names[def], which then matches at index def in the loop. def
    // must therefore lie within 0 to count - 1, and names must follow the order of the constants
    // that out is compared with.
    if (!Str(o, key, names[def], text, where)) return false;
    for (int i = 0; i < count; ++i)
        if (text == names[i]) {
            out = i;
            return true;
        }
    return Fail(where + ": unknown " + key + " \"" + text + "\"");
}

bool SkeletonJsonReader::ReadConstraints(json_object* root) {
    // One note per constraint of any kind: its order number, its kind, and its index in the list
    // of that kind. The three lists are read one after another and merged through these notes at
    // the end.
    struct Ordered {
        int order, kind, index;
    };
    std::vector<Ordered> order;
    bool ok = EachElement(Get(root, "ik"), "\"ik\"", [&](json_object* c) {
        SkeletonIkData ik;
        const std::string where = "ik constraint " + std::to_string(data->iks.size());
        // Numbers are read as floats throughout, the order included, and become integers only
        // after a clamp.
        float ord = 0;
        bool bendPositive = true;
        if (!Str(c, "name", "", ik.name, where) || !Num(c, "order", 0, ord, where) ||
            !ConstrainedBones(c, where, ik.bones, ik.target) || !Num(c, "mix", 1, ik.mix, where) ||
            !Num(c, "softness", 0, ik.softness, where) || !Bool(c, "bendPositive", true, bendPositive, where) ||
            !Bool(c, "compress", false, ik.compress, where) || !Bool(c, "stretch", false, ik.stretch, where) ||
            !Bool(c, "uniform", false, ik.uniform, where))
            return false;
        if (ik.bones.size() > 2) return Fail(where + " moves more than two bones");
        // NamedBones has already seen to at least one bone, so only one or two remain here. Two
        // bones have to be a direct parent and child, listed in that order.
        if (ik.bones.size() == 2 && data->bones[ik.bones[1]].parent != ik.bones[0])
            return Fail(where + ": its second bone is not the child of its first");
        // Converting a float beyond the int range is undefined in C++, so the value is limited
        // first.
        ik.order = int(std::clamp(ord, -1e6f, 1e6f)), ik.bendDirection = bendPositive ? 1 : -1;
        // The size before the push is the index this constraint is about to get, so this line has
        // to stay ahead of the push_back.
        order.push_back({ik.order, kConstraintIk, int(data->iks.size())});
        data->iks.push_back(std::move(ik));
        return true;
    });
    ok =
        ok && EachElement(Get(root, "transform"), "\"transform\"", [&](json_object* c) {
            SkeletonTransformData t;
            const std::string where = "transform constraint " + std::to_string(data->transforms.size());
            // Each older mix is the default for its newer form, and the x axis is the default for
            // y. "translateMix" 0.5 alone gives mixX and mixY 0.5; with "mixX" 0.2 added, both
            // become 0.2 unless "mixY" is given. This depends on the left-to-right order of the
            // calls below, so they must not be rearranged.
            float ord = 0, translate = 1, scale = 1;
            // Mixes by their older names (rotate, translate, scale, shear) or their newer (per axis).
            if (!Str(c, "name", "", t.name, where) || !Num(c, "order", 0, ord, where) ||
                !ConstrainedBones(c, where, t.bones, t.target) || !Num(c, "rotation", 0, t.offsetRotation, where) ||
                !Num(c, "x", 0, t.offsetX, where) || !Num(c, "y", 0, t.offsetY, where) ||
                !Num(c, "scaleX", 0, t.offsetScaleX, where) || !Num(c, "scaleY", 0, t.offsetScaleY, where) ||
                !Num(c, "shearY", 0, t.offsetShearY, where) || !Num(c, "rotateMix", 1, t.mixRotate, where) ||
                !Num(c, "mixRotate", t.mixRotate, t.mixRotate, where) || !Num(c, "translateMix", 1, translate, where) ||
                !Num(c, "mixX", translate, t.mixX, where) || !Num(c, "mixY", t.mixX, t.mixY, where) ||
                !Num(c, "scaleMix", 1, scale, where) || !Num(c, "mixScaleX", scale, t.mixScaleX, where) ||
                !Num(c, "mixScaleY", t.mixScaleX, t.mixScaleY, where) || !Num(c, "shearMix", 1, t.mixShearY, where) ||
                !Num(c, "mixShearY", t.mixShearY, t.mixShearY, where) || !Bool(c, "local", false, t.local, where) ||
                !Bool(c, "relative", false, t.relative, where))
                return false;
            t.order = int(std::clamp(ord, -1e6f, 1e6f));
            order.push_back({t.order, kConstraintTransform, int(data->transforms.size())});
            data->transforms.push_back(std::move(t));
            return true;
        });
    ok =
        ok && EachElement(Get(root, "path"), "\"path\"", [&](json_object* c) {
            // The position in each of these name lists is the stored mode, so the lists have to
            // match the kPath constants used as defaults below.
            SkeletonPathData p;
            const std::string where = "path constraint " + std::to_string(data->paths.size());
            static const char* const kPositions[] = {"fixed", "percent"};
            static const char* const kSpacings[] = {"length", "fixed", "percent", "proportional"};
            static const char* const kRotates[] = {"tangent", "chain", "chainScale"};
            float ord = 0, translate = 1;
            std::string slot;
            if (!Str(c, "name", "", p.name, where) || !Num(c, "order", 0, ord, where) ||
                !NamedBones(c, where, p.bones) || !Str(c, "target", "", slot, where) ||
                !Choice(c, "positionMode", kPositions, 2, kPathPositionPercent, p.positionMode, where) ||
                !Choice(c, "spacingMode", kSpacings, 4, kPathSpacingLength, p.spacingMode, where) ||
                !Choice(c, "rotateMode", kRotates, 3, kPathRotateTangent, p.rotateMode, where) ||
                !Num(c, "rotation", 0, p.offsetRotation, where) || !Num(c, "position", 0, p.position, where) ||
                !Num(c, "spacing", 0, p.spacing, where) || !Num(c, "rotateMix", 1, p.mixRotate, where) ||
                !Num(c, "mixRotate", p.mixRotate, p.mixRotate, where) || !Num(c, "translateMix", 1, translate, where) ||
                !Num(c, "mixX", translate, p.mixX, where) || !Num(c, "mixY", p.mixX, p.mixY, where))
                return false;
            // The target is a slot, not a bone, which is why ReadSlots has to run before this.
            p.target = data->FindSlot(slot);
            if (p.target < 0) return Fail(where + ": target slot \"" + slot + "\" not found");
            p.order = int(std::clamp(ord, -1e6f, 1e6f));
            order.push_back({p.order, kConstraintPath, int(data->paths.size())});
            data->paths.push_back(std::move(p));
            return true;
        });
    if (!ok) return false;
    // By order; for equal orders IK first, then transform, then path constraints, each kind in its
    // own order.
    std::stable_sort(order.begin(), order.end(), [](const Ordered& a, const Ordered& b) {
        // Example: an IK constraint of order 1, a transform of order 0 and a path of order 0 end
        // up as transform, path, IK. The tie between kinds is settled by the values of the
        // kConstraint constants, and the stable sort keeps equal entries of one kind as they were
        // read.
        return a.order != b.order ? a.order < b.order : a.kind < b.kind;
    });
    for (const Ordered& o : order) data->constraintOrder.emplace_back(o.kind, o.index);
    data->plainBones &= order.empty();
    return true;
}

bool SkeletonJsonReader::ReadSkins(json_object* root) {
    // Skins come in two shapes: an object keyed by skin name, or a list of objects that each hold
    // a "name" and their "attachments". Both lead to ReadSkin with the same slot-to-attachments
    // object, and having no skins at all is accepted.
    json_object* skins = Get(root, "skins");
    if (skins && json_object_is_type(skins, json_type_object))
        return EachMember(skins, "\"skins\"",
                          [&](const std::string& name, json_object* s) { return ReadSkin(name, s); });
    return EachElement(skins, "\"skins\"", [&](json_object* s) {
        std::string name;
        if (!Str(s, "name", "", name, "skin")) return false;
        if (name.empty()) return Fail("a skin has no name");
        return ReadSkin(name, Get(s, "attachments"));
    });
}

bool SkeletonJsonReader::ReadSkin(const std::string& name, json_object* slots) {
    if (data->FindSkin(name) >= 0) return Fail("skin \"" + name + "\" is named twice");
    // The skin joins the list before its attachments are read, and the callbacks reach it through
    // back(). This works as long as nothing adds another skin in the meantime.
    data->skins.emplace_back();
    data->skins.back().name = name;
    if (name == "default") data->defaultSkin = int(data->skins.size()) - 1;
    return EachMember(slots, "skin \"" + name + "\"", [&](const std::string& slotName, json_object* entries) {
        const int slot = data->FindSlot(slotName);
        // A skin is an object of slots, each holding an object of attachments. Slot names become
        // indices here, so the slots must have been read before.
        if (slot < 0) return Fail("skin \"" + name + "\": slot \"" + slotName + "\" not found");
        return EachMember(
            entries, "skin \"" + name + "\" slot \"" + slotName + "\"",
            [&](const std::string& key, json_object* a) { return ReadAttachment(data->skins.back(), slot, key, a); });
    });
}

bool SkeletonJsonReader::ReadVertices(SkeletonAttachment& a, json_object* o, int vertexCount,
                                      const std::string& where) {
    std::vector<float> raw;
    if (!Floats(o, "vertices", raw, where)) return false;
    // The upper limit keeps vertex numbers within the 16 bits in which ReadAttachment stores
    // triangle corners.
    if (vertexCount < 0 || vertexCount > 65535) return Fail(where + ": vertex count out of range");
    a.vertexCount = vertexCount;
    // The length of the list tells the two layouts apart. A weighted vertex takes at least 1 + 4 =
    // 5 numbers against 2 for a plain one, so a well-formed weighted list cannot have the plain
    // length.
    if (raw.size() == std::size_t(vertexCount) * 2) {
        a.vertices = std::move(raw);
        return true;
    }
    // Weighted: per vertex a bone count, then (bone, x, y, weight) per bone; never shorter than
    // plain x, y pairs.
    if (raw.size() < std::size_t(vertexCount) * 2) return Fail(where + ": fewer vertices than its uvs or vertex count");
    // The mixed list is split in two. Example: a vertex held by bones 3 and 7 arrives as 2, 3, x,
    // y, w, 7, x, y, w; bones receives 2, 3, 7 and vertices receives the two x, y, w triples.
    // Walking both lists side by side finds each weight's bone again.
    a.weighted = true;
    const int boneCount = int(data->bones.size());
    std::size_t i = 0;
    for (int v = 0; v < vertexCount; ++v) {
        if (i >= raw.size()) return Fail(where + ": fewer vertices than its uvs or vertex count");
        const float n = raw[i++];
        // Checked while still a float, so that the int conversions below are exact and in range.
        if (n < 1 || n > boneCount || n != std::floor(n)) return Fail(where + ": bad bone count of a weighted vertex");
        a.bones.push_back(int(n));
        for (int k = 0; k < int(n); ++k, i += 4) {
            // Tested for each bone before its four numbers are read, since a count near the end of
            // the list could otherwise lead past it.
            if (i + 4 > raw.size()) return Fail(where + ": a weighted vertex is cut short");
            const float bone = raw[i];
            if (bone < 0 || bone >= boneCount || bone != std::floor(bone))
                return Fail(where + ": a weighted vertex names a bone that does not exist");
            a.bones.push_back(int(bone));
            a.vertices.insert(a.vertices.end(), {raw[i + 1], raw[i + 2], raw[i + 3]});
        }
    }
    // Numbers left over mean that the list and the vertex count disagree, so the data is refused
    // rather than partly used.
    if (i != raw.size()) return Fail(where + ": more vertices than its uvs or vertex count");
    return true;
}

bool SkeletonJsonReader::ReadAttachment(SkeletonSkinData& skin, int slot, const std::string& key, json_object* o) {
    const std::string where = "attachment \"" + key + "\"";
    if (!json_object_is_type(o, json_type_object)) return Fail(where + " is not an object");
    // Held by a unique_ptr until the last step, so each early return below frees the attachment.
    auto a = std::make_unique<SkeletonAttachment>();
    std::string type;
    // The defaults form a chain: the key is the default name, and the name is the default path.
    // With key "head", "name" "head-red" and no "path", the atlas is searched for "head-red" while
    // the skin lists the attachment as "head".
    if (!Str(o, "type", "region", type, where) || !Str(o, "name", key, a->name, where) ||
        !Str(o, "path", a->name, a->path, where) || !Colour(o, "color", a->colour, nullptr, where))
        return false;
    a->name = key; // skins find attachments by their key; "name" only gives the default path
    if (type == "region") {
        a->kind = kAttachmentRegion;
        if (!Num(o, "x", 0, a->x, where) || !Num(o, "y", 0, a->y, where) ||
            !Num(o, "rotation", 0, a->rotation, where) || !Num(o, "scaleX", 1, a->scaleX, where) ||
            !Num(o, "scaleY", 1, a->scaleY, where) || !Num(o, "width", 32, a->width, where) ||
            !Num(o, "height", 32, a->height, where))
            return false;
    } else if (type == "mesh") {
        a->kind = kAttachmentMesh;
        std::vector<float> triangles;
        if (!Floats(o, "uvs", a->regionUvs, where) || !Floats(o, "triangles", triangles, where) ||
            !Num(o, "width", 0, a->width, where) || !Num(o, "height", 0, a->height, where))
            return false;
        if (a->regionUvs.size() % 2) return Fail(where + ": odd count of uvs");
        // The uvs decide how many vertices a mesh has, two numbers for each, so they are read
        // before the vertices.
        if (!ReadVertices(*a, o, int(a->regionUvs.size() / 2), where)) return false;
        if (triangles.size() % 3) return Fail(where + ": triangles are not in threes");
        for (float t : triangles) {
            // vertexCount is at most 65535 here, so an index that passes fits the 16-bit type
            // below.
            if (t < 0 || t >= a->vertexCount || t != std::floor(t))
                return Fail(where + ": a triangle names a vertex that does not exist");
            a->triangles.push_back(std::uint16_t(t));
        }
    } else if (type == "boundingbox" || type == "clipping") {
        a->kind = type == "clipping" ? kAttachmentClipping : kAttachmentBoundingBox;
        float count = 0;
        if (!Num(o, "vertexCount", 0, count, where)) return false;
        if (count < 3 || count != std::floor(count)) return Fail(where + ": a polygon needs three vertices or more");
        // (Before it becomes an int: a count past the int range would not convert.)
        if (count > 65535) return Fail(where + ": vertex count out of range");
        if (!ReadVertices(*a, o, int(count), where)) return false;
        std::string end;
        if (!Str(o, "end", "", end, where)) return false;
        // -1 means that no end slot was given. A name that is given must exist.
        a->endSlot = end.empty() ? -1 : data->FindSlot(end);
        if (!end.empty() && a->endSlot < 0) return Fail(where + ": end slot \"" + end + "\" not found");
    } else if (type == "path") {
        a->kind = kAttachmentPath;
        float count = 0;
        if (!Num(o, "vertexCount", 0, count, where) || !Bool(o, "closed", false, a->closed, where) ||
            !Bool(o, "constantSpeed", true, a->constantSpeed, where) || !Floats(o, "lengths", a->lengths, where))
            return false;
        // The upper limit comes first so that the later int conversion stays in range. Counts that
        // are too small or negative are caught by the knot test below.
        if (count > 65535) return Fail(where + ": vertex count out of range");
        if (count != std::floor(count) || std::fmod(count, 3.0f) != 0)
            return Fail(where + ": a path's vertices come in threes (in-handle, point, out-handle)");
        if (count < (a->closed ? 3 : 6))
            return Fail(where + ": a path needs two knots (six vertices) or more, a closed one a knot");
        if (!ReadVertices(*a, o, int(count), where)) return false;
        // One length per curve has to be present, so code that looks up a length by curve number
        // stays within the list.
        if (a->lengths.size() != std::size_t(a->CurveCount()))
            return Fail(where + ": a path needs one length for each of its curves");
        // Each length must be at least the one before it, and the first at least 0, as in running
        // totals. 10, 25, 25 passes; 10, 8 is refused.
        for (std::size_t i = 0; i < a->lengths.size(); ++i)
            if (a->lengths[i] < (i ? a->lengths[i - 1] : 0.0f))
                return Fail(where + ": a path's lengths are negative or fall");
    } else {
        return true; // kinds the runner does not use (points, linked meshes) are left out
    }
    if (a->kind == kAttachmentRegion || a->kind == kAttachmentMesh) {
        // A path that is not in the atlas is no error: region stays null, and the two updates
        // below fall back to the full size and the full 0 to 1 uvs. Both updates need region, so
        // it is set before them.
        a->region = atlas ? atlas->FindRegion(a->path) : nullptr;
        if (a->kind == kAttachmentRegion) a->UpdateRegionOffsets();
        a->UpdateUvs();
    }
    // Checked before the push, since Find would otherwise come upon the new entry itself.
    if (skin.Find(slot, a->name)) return Fail(where + " is named twice in one slot");
    skin.entries.push_back(SkeletonSkinEntry{slot, a->name, a.get()});
    data->hasBoundingBoxes |= a->kind == kAttachmentBoundingBox;
    // Ownership passes to the data here. The skin entry above has already taken the plain pointer,
    // which stays valid because the object itself does not move.
    data->attachments.push_back(a.release());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Animations

bool SkeletonJsonReader::ReadEvents(json_object* root) {
    return EachMember(Get(root, "events"), "\"events\"", [&](const std::string& name, json_object* e) {
        // These are the defaults of each event. An animation's event key copies them and overrides
        // what it names itself.
        SkeletonEventData ev;
        ev.name = name;
        float i = 0;
        const std::string where = "event \"" + name + "\"";
        if (!Num(e, "int", 0, i, where) || !Num(e, "float", 0, ev.floatValue, where) ||
            !Str(e, "string", "", ev.stringValue, where))
            return false;
        // 2147483520 is the largest float below 2 to the power 31. Clamping to 2147483647 would
        // round up to 2147483648 as a float, which no longer fits an int.
        ev.intValue = int(std::clamp(i, -2147483648.0f, 2147483520.0f));
        data->events.push_back(ev);
        return true;
    });
}

// Accepts a curve as a text, as a list of four numbers, or as a number with "c2", "c3" and "c4"
// beside it. No curve, or a text other than "stepped", leaves the default curve.
bool SkeletonJsonReader::ReadCurve(json_object* key, SkeletonCurve& curve, const std::string& where) {
    json_object* c = Get(key, "curve");
    curve = SkeletonCurve();
    if (!c) return true;
    if (json_object_is_type(c, json_type_string)) {
        if (std::strcmp(json_object_get_string(c), "stepped") == 0) curve.kind = SkeletonCurve::kStepped;
        return true;
    }
    // Used when the curve is a number: parts left out take these values. "curve" 0.25 with "c3"
    // 0.75 gives the control points (0.25, 0) and (0.75, 1).
    float p[4] = {0, 0, 1, 1};
    if (json_object_is_type(c, json_type_array)) {
        std::vector<float> v;
        if (!Floats(key, "curve", v, where)) return false;
        if (v.size() != 4) return Fail(where + ": a curve needs four numbers");
        std::copy(v.begin(), v.end(), p);
    } else if (!Num(key, "curve", 0, p[0], where) || !Num(key, "c2", 0, p[1], where) ||
               !Num(key, "c3", 1, p[2], where) || !Num(key, "c4", 1, p[3], where)) {
        return false;
    }
    curve.kind = SkeletonCurve::kBezier;
    // Only the x values are limited, because Apply's search needs an x that does not fall. The y
    // values stay free so that a curve can overshoot.
    curve.cx1 = std::clamp(p[0], 0.0f, 1.0f), curve.cy1 = p[1];
    curve.cx2 = std::clamp(p[2], 0.0f, 1.0f), curve.cy2 = p[3];
    return true;
}

// Keys of a timeline with stride values each (valueKeys names them; valueKeys null: no values).
bool SkeletonJsonReader::ReadKeys(SkeletonTimeline& t, json_object* keys, const char* const* valueKeys,
                                  const float* defaults, const std::string& where) {
    // Adds one time and one curve per key, and stride values where names are given. Without names
    // the caller reads the key contents in a second loop and must add its own entries, key by key,
    // so that they stay in step with times.
    return EachElement(keys, where, [&](json_object* k) {
        float time = 0;
        if (!Num(k, "time", 0, time, where)) return false;
        if (time < 0) return Fail(where + ": a key before time 0");
        // Equal times are allowed, falling ones are not. The last key is thus the latest, which
        // the duration computations rely on.
        if (!t.times.empty() && time < t.times.back()) return Fail(where + ": keys out of time order");
        t.times.push_back(time);
        SkeletonCurve curve;
        if (!ReadCurve(k, curve, where)) return false;
        t.curves.push_back(curve);
        for (int i = 0; valueKeys && i < t.stride; ++i) {
            float v = 0;
            if (!Num(k, valueKeys[i], defaults[i], v, where)) return false;
            t.values.push_back(v);
        }
        return true;
    });
}

// Keys of offsets added to an attachment's vertices (for a weighted one, to each bone's share of a
// vertex), each key giving a run of them from its "offset"; what a key leaves out stays 0.
bool SkeletonJsonReader::ReadDeform(SkeletonAnimationData& anim, const std::string& skin, const std::string& slot,
                                    const std::string& attachment, json_object* keys, const std::string& where) {
    // Run after the skins, since it resolves the skin, slot and attachment to an object. The
    // timeline keeps a plain pointer to that attachment, which the skeleton data owns.
    const std::string tw = where + " deform \"" + attachment + "\"";
    const int k = data->FindSkin(skin), s = data->FindSlot(slot);
    if (k < 0) return Fail(tw + ": skin \"" + skin + "\" not found");
    if (s < 0) return Fail(tw + ": slot \"" + slot + "\" not found");
    const SkeletonAttachment* a = data->skins[std::size_t(k)].Find(s, attachment);
    if (!a) return Fail(tw + ": the skin holds no such attachment for the slot");
    if (a->kind == kAttachmentRegion) return Fail(tw + ": a region has no vertices to move");
    // Counts the offsets of one full key: two per vertex, or two per bone share when weighted. A
    // weighted attachment with 6 stored numbers has two shares of x, y and weight, hence 6 / 3 * 2
    // = 4 offsets.
    const std::size_t length = a->weighted ? a->vertices.size() / 3 * 2 : std::size_t(a->vertexCount) * 2;
    SkeletonTimeline t;
    t.kind = kTimelineDeform, t.target = s, t.attachment = a, t.stride = int(length);
    if (!ReadKeys(t, keys, nullptr, nullptr, tw)) return false;
    if (length == 0 || t.times.empty()) return true;
    // Limits one timeline to 2 to the power 24 values, so that a short text with many keys cannot
    // ask for a huge block of memory. Dividing instead of multiplying avoids overflow, and length
    // is not 0 here.
    if (t.times.size() > (std::size_t(1) << 24) / length) return Fail(tw + ": too many keys of too many vertices");
    // Each key gets a full row of length zeros, and the loop then writes the key's run into its
    // row.
    t.values.assign(length * t.times.size(), 0);
    std::vector<float> moved;
    for (std::size_t i = 0; i < t.times.size(); ++i) {
        json_object* key = json_object_array_get_idx(keys, i);
        float offset = 0;
        if (!Num(key, "offset", 0, offset, tw) || !Floats(key, "vertices", moved, tw)) return false;
        // Added as doubles, because a float sum could round a run that is too long down to one
        // that fits. With length 8, an offset of 4 takes up to four numbers; a fifth is refused.
        if (offset < 0 || offset != std::floor(offset) || double(offset) + double(moved.size()) > double(length))
            return Fail(tw + ": a key's vertices run past the attachment's");
        std::copy(moved.begin(), moved.end(), t.values.begin() + std::ptrdiff_t(i * length + std::size_t(offset)));
    }
    // Does by hand what add does in ReadAnimation, whose lambda is out of reach here.
    anim.duration = std::max(anim.duration, t.times.back());
    anim.timelines.push_back(std::move(t));
    data->hasDeform = true;
    return true;
}

bool SkeletonJsonReader::ReadAnimation(const std::string& name, json_object* o) {
    // Builds the animation in a local object and moves it into the data only after all its
    // sections were read. Names are resolved to indices along the way, so bones, slots,
    // constraints, skins and events must be complete before this runs.
    if (data->FindAnimation(name) >= 0) return Fail("animation \"" + name + "\" is named twice");
    SkeletonAnimationData anim;
    anim.name = name;
    const std::string where = "animation \"" + name + "\"";
    auto add = [&](SkeletonTimeline& t) {
        // Drops timelines without keys, so each one stored has at least one time. The last time is
        // the latest, which makes the duration the end of the longest timeline. t is moved from
        // and must not be used afterwards.
        if (!t.times.empty()) {
            anim.duration = std::max(anim.duration, t.times.back());
            anim.timelines.push_back(std::move(t));
        }
    };
    bool ok = EachMember(Get(o, "bones"), where + " bones", [&](const std::string& bone, json_object* tls) {
        const int b = data->FindBone(bone);
        if (b < 0) return Fail(where + ": bone \"" + bone + "\" not found");
        return EachMember(tls, where, [&](const std::string& kind, json_object* keys) {
            static const char *const kAngle[] = {"angle"}, *const kValue[] = {"value"}, *const kXY[] = {"x", "y"};
            // What a key leaves out: 0 for angles, shifts and shears, 1 for scales, so that an
            // empty key changes nothing.
            static const float kZero[] = {0, 0}, kOne[] = {1, 1};
            SkeletonTimeline t;
            t.target = b;
            const std::string tw = where + " bone \"" + bone + "\" " + kind;
            if (kind == "rotate") {
                t.kind = kTimelineRotate, t.stride = 1;
                // Keys name the angle "angle" or "value".
                const bool byValue = json_object_is_type(keys, json_type_array) && json_object_array_length(keys) &&
                                     Get(json_object_array_get_idx(keys, 0), "value");
                if (!ReadKeys(t, keys, byValue ? kValue : kAngle, kZero, tw)) return false;
            } else if (kind == "translate" || kind == "scale" || kind == "shear") {
                t.kind = kind == "translate" ? kTimelineTranslate : kind == "scale" ? kTimelineScale : kTimelineShear;
                t.stride = 2;
                if (!ReadKeys(t, keys, kXY, kind == "scale" ? kOne : kZero, tw)) return false;
            } else {
                return true; // other bone timelines are not played
            }
            add(t);
            return true;
        });
    });
    ok = ok && EachMember(Get(o, "slots"), where + " slots", [&](const std::string& slot, json_object* tls) {
             const int s = data->FindSlot(slot);
             if (s < 0) return Fail(where + ": slot \"" + slot + "\" not found");
             return EachMember(tls, where, [&](const std::string& kind, json_object* keys) {
                 SkeletonTimeline t;
                 t.target = s;
                 const std::string tw = where + " slot \"" + slot + "\" " + kind;
                 if (kind == "attachment") {
                     // Stride 0 means no numbers: the attachment names form a list of their own
                     // with one entry per key. A key without a name, or with a null one, stores an
                     // empty text.
                     t.kind = kTimelineAttachment, t.stride = 0;
                     if (!ReadKeys(t, keys, nullptr, nullptr, tw)) return false;
                     for (std::size_t i = 0; i < t.times.size(); ++i) {
                         std::string n;
                         if (!Str(json_object_array_get_idx(keys, i), "name", "", n, tw)) return false;
                         t.names.push_back(n);
                     }
                 } else if (kind == "color" || kind == "rgba") {
                     t.kind = kTimelineColour, t.stride = 4;
                     if (!ReadKeys(t, keys, nullptr, nullptr, tw)) return false;
                     for (std::size_t i = 0; i < t.times.size(); ++i) {
                         SkeletonColour c;
                         if (!Colour(json_object_array_get_idx(keys, i), "color", c, nullptr, tw)) return false;
                         // Four numbers per key, in the order r, g, b, a.
                         t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
                     }
                 } else {
                     // Other slot timelines are skipped without an error.
                     return true;
                 }
                 add(t);
                 return true;
             });
         });
    // Constraint mixes by constraint name.
    auto constraintKeys = [&](const char* form, int kind) {
        return EachMember(Get(o, form), where + " " + form, [&](const std::string& name, json_object* keys) {
            SkeletonTimeline t;
            t.kind = kind;
            t.target = -1;
            // One lambda serves both kinds of constraint: kind picks the list to search, the
            // stride and the keys to read.
            const std::size_t count = kind == kTimelineIk ? data->iks.size() : data->transforms.size();
            for (std::size_t i = 0; i < count; ++i)
                if ((kind == kTimelineIk ? data->iks[i].name : data->transforms[i].name) == name) t.target = int(i);
            const std::string tw = where + " " + form + " \"" + name + "\"";
            if (t.target < 0) return Fail(tw + ": no such constraint");
            t.stride = kind == kTimelineIk ? 5 : 6;
            if (!ReadKeys(t, keys, nullptr, nullptr, tw)) return false;
            for (std::size_t i = 0; i < t.times.size(); ++i) {
                json_object* k = json_object_array_get_idx(keys, i);
                if (kind == kTimelineIk) {
                    float mix = 1, softness = 0;
                    bool bend = true, compress = false, stretch = false;
                    if (!Num(k, "mix", 1, mix, tw) || !Num(k, "softness", 0, softness, tw) ||
                        !Bool(k, "bendPositive", true, bend, tw) || !Bool(k, "compress", false, compress, tw) ||
                        !Bool(k, "stretch", false, stretch, tw))
                        return false;
                    // The order is part of the format: mix, softness, bend direction, compress,
                    // stretch. The flags become numbers so that all five fit the values list, with
                    // the bend as 1 or -1 as in the constraint's own data.
                    t.values.insert(t.values.end(), {mix, softness, bend ? 1.0f : -1.0f, compress ? 1.0f : 0.0f,
                                                     stretch ? 1.0f : 0.0f});
                } else {
                    // The order is rotate, x, y, scale x, scale y, shear y. m starts without
                    // values; each entry is written by one call before a later call reads it as a
                    // default, so the order of these calls matters.
                    float m[6], translate = 1, scale = 1;
                    if (!Num(k, "rotateMix", 1, m[0], tw) || !Num(k, "mixRotate", m[0], m[0], tw) ||
                        !Num(k, "translateMix", 1, translate, tw) || !Num(k, "mixX", translate, m[1], tw) ||
                        !Num(k, "mixY", m[1], m[2], tw) || !Num(k, "scaleMix", 1, scale, tw) ||
                        !Num(k, "mixScaleX", scale, m[3], tw) || !Num(k, "mixScaleY", m[3], m[4], tw) ||
                        !Num(k, "shearMix", 1, m[5], tw) || !Num(k, "mixShearY", m[5], m[5], tw))
                        return false;
                    t.values.insert(t.values.end(), m, m + 6);
                }
            }
            add(t);
            return true;
        });
    };
    ok = ok && constraintKeys("ik", kTimelineIk) && constraintKeys("transform", kTimelineTransform);
    // Path constraints: by name, then "position", "spacing" and "mix" keys; a key's value is named
    // for its timeline or "value" (position and spacing, 0 when absent), the mixes as in the data.
    ok = ok && EachMember(Get(o, "path"), where + " path", [&](const std::string& name, json_object* tls) {
             // Path constraints have one more level than the other two: the name leads to an
             // object of timelines, each with its own keys.
             int target = -1;
             for (std::size_t i = 0; i < data->paths.size(); ++i)
                 if (data->paths[i].name == name) target = int(i);
             const std::string pw = where + " path \"" + name + "\"";
             if (target < 0) return Fail(pw + ": no such constraint");
             return EachMember(tls, pw, [&](const std::string& kind, json_object* keys) {
                 SkeletonTimeline t;
                 t.target = target;
                 const std::string tw = pw + " " + kind;
                 if (kind == "position" || kind == "spacing") {
                     t.kind = kind == "position" ? kTimelinePathPosition : kTimelinePathSpacing, t.stride = 1;
                     if (!ReadKeys(t, keys, nullptr, nullptr, tw)) return false;
                     for (std::size_t i = 0; i < t.times.size(); ++i) {
                         json_object* k = json_object_array_get_idx(keys, i);
                         float v = 0;
                         // Reads the key named like the timeline first and uses it as the default
                         // for "value", which wins when both are there.
                         if (!Num(k, kind.c_str(), 0, v, tw) || !Num(k, "value", v, v, tw)) return false;
                         t.values.push_back(v);
                     }
                 } else if (kind == "mix") {
                     t.kind = kTimelinePathMix, t.stride = 3;
                     if (!ReadKeys(t, keys, nullptr, nullptr, tw)) return false;
                     for (std::size_t i = 0; i < t.times.size(); ++i) {
                         json_object* k = json_object_array_get_idx(keys, i);
                         float m[3], translate = 1;
                         if (!Num(k, "rotateMix", 1, m[0], tw) || !Num(k, "mixRotate", m[0], m[0], tw) ||
                             !Num(k, "translateMix", 1, translate, tw) || !Num(k, "mixX", translate, m[1], tw) ||
                             !Num(k, "mixY", m[1], m[2], tw))
                             return false;
                         // Three numbers per key: rotate, x, y.
                         t.values.insert(t.values.end(), m, m + 3);
                     }
                 } else {
                     return true;
                 }
                 add(t);
                 return true;
             });
         });
    // Deforms: "deform" > skin > slot > attachment > keys, or, in newer data, "attachments" > skin >
    // slot > attachment > "deform" > keys.
    for (const char* form : {"deform", "attachments"}) {
        // Both layouts are tried for each animation and end in ReadDeform. In the newer one an
        // attachment may hold other things than a deform; keys is then null and the attachment is
        // passed over.
        const bool older = std::strcmp(form, "deform") == 0;
        ok = ok && EachMember(Get(o, form), where + " " + form, [&](const std::string& skin, json_object* slots) {
                 return EachMember(slots, where + " " + form, [&](const std::string& slot, json_object* atts) {
                     return EachMember(atts, where + " " + form, [&](const std::string& att, json_object* v) {
                         json_object* keys = older ? v : Get(v, "deform");
                         return !keys || ReadDeform(anim, skin, slot, att, keys, where);
                     });
                 });
             });
    }
    if (ok && Get(o, "events")) {
        SkeletonTimeline t;
        t.kind = kTimelineEvent, t.stride = 0;
        ok = ReadKeys(t, Get(o, "events"), nullptr, nullptr, where + " events");
        for (std::size_t i = 0; ok && i < t.times.size(); ++i) {
            json_object* k = json_object_array_get_idx(Get(o, "events"), i);
            std::string ename;
            // Events are looked up by name among those read by ReadEvents; an unknown name refuses
            // the skeleton.
            ok = Str(k, "name", "", ename, where);
            const int e = ok ? data->FindEvent(ename) : -1;
            if (ok && e < 0) ok = Fail(where + ": event \"" + ename + "\" not found");
            if (!ok) break;
            const SkeletonEventData& d = data->events[e];
            // Starts as a copy of the event's defaults, which the key then overrides. The pointer
            // leads into data->events, which must no longer grow; that is why events are read
            // before animations.
            SkeletonEvent ev{&d, t.times[i], d.intValue, d.floatValue, d.stringValue};
            float iv = float(d.intValue);
            ok = Num(k, "int", iv, iv, where) && Num(k, "float", d.floatValue, ev.floatValue, where) &&
                 Str(k, "string", d.stringValue, ev.stringValue, where);
            // The same limits as in ReadEvents, since the value went through a float.
            ev.intValue = int(std::clamp(iv, -2147483648.0f, 2147483520.0f));
            t.events.push_back(ev);
        }
        if (ok) add(t);
    }
    json_object* order = Get(o, "drawOrder");
    // The section occurs under two spellings; "drawOrder" is preferred when both are present.
    if (!order) order = Get(o, "draworder");
    if (ok && order) {
        SkeletonTimeline t;
        t.kind = kTimelineDrawOrder, t.stride = 0;
        ok = ReadKeys(t, order, nullptr, nullptr, where + " draw order");
        const int n = int(data->slots.size());
        for (std::size_t i = 0; ok && i < t.times.size(); ++i) {
            // Stays empty for a key without "offsets", rather than holding the numbers 0 to n - 1.
            // With offsets it maps each place to the slot drawn there.
            std::vector<int> drawOrder;
            json_object* offsets = Get(json_object_array_get_idx(order, i), "offsets");
            if (offsets) {
                // -1 marks a free place. First the slots named in the key take their places, then
                // the rest fill the gaps in their usual order. With 4 slots and slot 0 moved by 2,
                // slot 0 takes place 2 and slots 1, 2, 3 fill places 0, 1, 3, giving 1, 2, 0, 3.
                drawOrder.assign(n, -1);
                std::vector<bool> moved(n, false);
                ok = EachElement(offsets, where + " draw order", [&](json_object* off) {
                    std::string slot;
                    float by = 0;
                    if (!Str(off, "slot", "", slot, where) || !Num(off, "offset", 0, by, where)) return false;
                    const int s = data->FindSlot(slot);
                    const float to = float(s) + by;
                    // s is tested first, because the other tests use it or its target as an index.
                    // A slot may move once and a place may be taken once, which keeps the result a
                    // true reordering.
                    if (s < 0 || moved[s] || to < 0 || to >= n || drawOrder[int(to)] >= 0)
                        return Fail(where + ": a draw order offset names a missing slot or place");
                    drawOrder[int(to)] = s, moved[s] = true;
                    return true;
                });
                // Each moved slot took exactly one place, so as many places are free as slots
                // remain. The inner search therefore always finds one before the end.
                for (int s = 0, at = 0; ok && s < n; ++s) {
                    if (moved[s]) continue;
                    while (drawOrder[at] >= 0) ++at;
                    drawOrder[at] = s;
                }
            }
            // Added for each key, empty or not, so that drawOrders stays in step with times.
            t.drawOrders.push_back(drawOrder);
        }
        if (ok) add(t);
    }
    if (!ok) return false;
    // Noted once here, so that whether an animation fires events can be told without searching its
    // timelines.
    for (const SkeletonTimeline& t : anim.timelines) anim.hasEvents |= t.kind == kTimelineEvent;
    data->animations.push_back(std::move(anim));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Skeleton

SkeletonData* Skeleton_ReadJson(const char* text, std::size_t length, const SkeletonAtlas* atlas, std::string& error) {
    // Returns a skeleton that the caller must delete, or null with the reason in error. The atlas
    // may be null; attachments then have no region. If one is given, it must outlive the skeleton,
    // whose attachments point into it.
    error.clear();
    if (!text || length == 0) {
        error = "the skeleton text is empty";
        return nullptr;
    }
    // json-c takes the length as an int, so a longer text would turn into a wrong or negative
    // length.
    if (length > 0x7FFFFFFF) {
        error = "the skeleton text is too long";
        return nullptr;
    }
    json_tokener* tok = json_tokener_new_ex(kSkeletonJsonDepth);
    if (!tok) {
        error = "out of memory";
        return nullptr;
    }
    json_object* root = json_tokener_parse_ex(tok, text, int(length));
    // The error code lives in the tokener, so it is fetched before the tokener is freed.
    const json_tokener_error e = json_tokener_get_error(tok);
    json_tokener_free(tok);
    if (!root || e != json_tokener_success) {
        error = std::string("the skeleton text is not JSON: ") +
                (e == json_tokener_continue ? "it ends too early" : json_tokener_error_desc(e));
        json_object_put(root);
        return nullptr;
    }
    // Held by a unique_ptr, so each failure below frees the half-filled skeleton together with the
    // attachments already handed to it.
    auto data = std::make_unique<SkeletonData>();
    SkeletonJsonReader r;
    r.atlas = atlas, r.data = data.get();
    bool ok = json_object_is_type(root, json_type_object) || r.Fail("the skeleton text is not a JSON object");
    // The "skeleton" section is optional: without it info is null, and both sizes become 0.
    json_object* info = SkeletonJsonReader::Get(root, "skeleton");
    ok = ok && r.Num(info, "width", 0, data->width, "\"skeleton\"") &&
         r.Num(info, "height", 0, data->height, "\"skeleton\"");
    // Path constraints name slots: the constraints come after them.
    ok = ok && r.ReadBones(root) && r.ReadSlots(root) && r.ReadConstraints(root) && r.ReadSkins(root) &&
         r.ReadEvents(root);
    // Animations come last because they refer to everything read before and keep pointers to
    // attachments and events.
    ok = ok && r.EachMember(SkeletonJsonReader::Get(root, "animations"), "\"animations\"",
                            [&](const std::string& name, json_object* a) { return r.ReadAnimation(name, a); });
    // Releases the tree on success and on failure alike. Nothing in data points into it, since the
    // readers copy texts and numbers out.
    json_object_put(root);
    if (!ok) {
        error = r.error;
        return nullptr;
    }
    // An empty "bones" list gets through ReadBones, which only refuses a missing one. Checking
    // here means that a returned skeleton has a root bone.
    if (data->bones.empty()) {
        error = "the skeleton has no bones";
        return nullptr;
    }
    return data.release();
}
