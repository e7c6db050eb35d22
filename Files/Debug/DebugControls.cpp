// Script-built debug views.
// Sections:
//   1. References: the table, the five ways of making one, reading and writing through one.
//   2. Controls: the kinds, each drawing itself with ImGui on its reference.
//   3. Sections and views, the view list and its current view and section.
//   4. Entry points of the dbg_* built-ins, deletion and existence.
//   5. Queued button calls.
#include "Files/Debug/DebugControls.h"
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Code/Array.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/WeakRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Function/Function_Json.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable.h"
#include "Host/Video/Clipboard.h"

#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---- 1. References ---------------------------------------------------------------------------

struct DbgRefNode {
    DbgRefNode* parent = nullptr;
    DbgRefNode* indexRef = nullptr;
    CWeakRef* target = nullptr;
    int slot = -1;
    std::int32_t index = kDbgNoIndex;
    std::string name;
};

namespace {
// References live until the program ends: the table itself is never destroyed, so that the nodes
// stay reachable to the very end.
std::vector<DbgRefNode*>& s_refs = *new std::vector<DbgRefNode*>;

int Register(DbgRefNode* node) {
    for (std::size_t i = 0; i < s_refs.size(); ++i)
        if (!s_refs[i]) {
            s_refs[i] = node;
            return int(i);
        }
    if (s_refs.size() == s_refs.capacity()) s_refs.reserve(std::max<std::size_t>(s_refs.size(), 10) * 3 / 2);
    s_refs.push_back(node);
    return int(s_refs.size()) - 1;
}

std::string WithIndex(const std::string& name, std::int32_t index) {
    return index >= 0 ? name + "@" + std::to_string(index) : name;
}

CWeakRef* Hold(ZDObjectBase* object) {
    CWeakRef* w = WeakRef_Create(object);
    if (w) GC_PinObject(w);
    return w;
}

// The struct or instance that a value holds, or null.
ZDObjectBase* HeldObject(const RValue& v) {
    if (v.Kind() == VALUE_OBJECT) return v.pObject;
    if (v.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(v.v64) >> 32) == REFTYPE_INSTANCE)
        return Instance_FindById(std::int32_t(v.v64 & 0xFFFFFFFF));
    return nullptr;
}

// The index a node reads at: its own, or its index reference's current value.
bool IndexOf(const DbgRefNode* n, std::int32_t* index) {
    *index = n->index;
    if (!n->indexRef) return true;
    RValue i;
    i.InitUndefined();
    const bool ok = DbgRef_Read(n->indexRef, &i);
    if (ok) *index = i.ToInt32();
    i.Release();
    return ok;
}
} // namespace

int DbgRef_CreateForVariable(const char* name, ZDObjectBase* object, int slot, std::int32_t index) {
    auto* n = new DbgRefNode;
    n->target = Hold(object);
    n->slot = slot;
    n->index = index;
    n->name = WithIndex(name ? name : "", index);
    return Register(n);
}

int DbgRef_CreateForVariableIndexedByRef(const char* name, ZDObjectBase* object, int slot, int indexRef) {
    DbgRefNode* r = DbgRef_Get(indexRef);
    if (!r) return -1;
    auto* n = new DbgRefNode;
    n->target = Hold(object);
    n->slot = slot;
    n->indexRef = r;
    n->name = std::string(name ? name : "") + "@" + r->name;
    return Register(n);
}

int DbgRef_CreateIndexed(int parent, std::int32_t index) {
    DbgRefNode* p = DbgRef_Get(parent);
    if (!p) return -1;
    auto* n = new DbgRefNode;
    n->parent = p;
    n->index = index;
    n->name = WithIndex(p->name, index);
    return Register(n);
}

int DbgRef_CreateIndexedByRef(int parent, int indexRef) {
    DbgRefNode* p = DbgRef_Get(parent);
    DbgRefNode* r = DbgRef_Get(indexRef);
    if (!p || !r) return -1;
    auto* n = new DbgRefNode;
    n->parent = p;
    n->indexRef = r;
    n->name = p->name + "@" + r->name;
    return Register(n);
}

int DbgRef_CreateMember(int parent, int slot, std::int32_t index) {
    DbgRefNode* p = DbgRef_Get(parent);
    if (!p) return -1;
    auto* n = new DbgRefNode;
    n->parent = p;
    n->slot = slot;
    n->index = index;
    n->name = WithIndex(p->name, index);
    return Register(n);
}

DbgRefNode* DbgRef_Get(int handle) {
    return handle >= 0 && handle < int(s_refs.size()) ? s_refs[std::size_t(handle)] : nullptr;
}

int DbgRef_Capacity() {
    return int(s_refs.size());
}

const char* DbgRef_Name(int handle) {
    const DbgRefNode* n = DbgRef_Get(handle);
    return n ? n->name.c_str() : nullptr;
}

bool DbgRef_Read(DbgRefNode* n, RValue* out) {
    if (!n || !out) return false;
    if (!n->parent) {
        std::int32_t index = kDbgNoIndex;
        IndexOf(n, &index);
        ZDObjectBase* object = n->target ? n->target->m_pTarget : nullptr;
        if (!object) return false;
        return Variable_GetOnObject(object, n->slot, index, out, false, 0) && out->Kind() != VALUE_UNSET;
    }
    RValue p;
    p.InitUndefined();
    bool ok = DbgRef_Read(n->parent, &p);
    std::int32_t index = kDbgNoIndex;
    if (ok) ok = IndexOf(n, &index);
    if (ok) {
        if (p.Kind() == VALUE_ARRAY) {
            if (index == kDbgNoIndex) {
                out->Release();
                out->CopyInit(p);
            } else {
                RValue element;
                element.InitUndefined();
                ok = Array_ReadElement(element, p, nullptr, index, false, false);
                out->Release();
                out->CopyInit(element);
                element.Release();
            }
        } else if (ZDObjectBase* o = HeldObject(p); o && n->slot >= 0 && !n->indexRef) {
            ok = Variable_GetOnObject(o, n->slot, index, out, false, 0);
        } else {
            ok = false;
        }
    }
    p.Release();
    return ok && out->Kind() != VALUE_UNSET;
}

bool DbgRef_Write(DbgRefNode* n, const RValue& value) {
    if (!n) return false;
    RValue v;
    v.CopyInit(value);
    bool ok = false;
    if (!n->parent) {
        std::int32_t index = kDbgNoIndex;
        IndexOf(n, &index);
        ZDObjectBase* object = n->target ? n->target->m_pTarget : nullptr;
        if (object) ok = Variable_SetOnObject(object, n->slot, index, &v);
    } else {
        RValue p;
        p.InitUndefined();
        std::int32_t index = kDbgNoIndex;
        if (DbgRef_Read(n->parent, &p) && IndexOf(n, &index)) {
            if (p.Kind() == VALUE_ARRAY) {
                // The parent's array is written where it lives: through the parent's own place.
                if (index != kDbgNoIndex) {
                    Array_WriteElement(p, v, nullptr, index);
                    ok = DbgRef_Write(n->parent, p);
                }
            } else if (ZDObjectBase* o = HeldObject(p); o && n->slot >= 0 && !n->indexRef) {
                ok = Variable_SetOnObject(o, n->slot, index, &v);
            }
        }
        p.Release();
    }
    v.Release();
    return ok;
}

// ---- 2. Controls --------------------------------------------------------------------------------

namespace {
int s_nextId = 0;
const void* s_lastDisabled = nullptr; // not followed: compared only
std::vector<const void*> s_disabledThisFrame;

} // namespace

std::string Dbg_ValueText(const RValue& v) {
    TextBuffer t{nullptr, 0, 0};
    t.AppendValue(v);
    std::string s = t.data ? t.data : "";
    t.Free();
    return s;
}

int Dbg_TruncInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return std::int32_t(0x80000000u);
    return int(d);
}

class DBGControl {
public:
    DBGControl(const char* label, DbgRefNode* ref, int fullWidth)
        : fullWidth(fullWidth), id(s_nextId++), label(label ? label : (ref ? ref->name : "")), ref(ref) {}
    virtual ~DBGControl() = default;
    virtual void Draw() = 0;
    // A section's Copy: each reference with a value, as JSON under the reference's name (a later
    // control of the same name replaces an earlier one). Its Paste: each reference of that name.
    virtual void SaveValue(json_object* into) { SaveRef(ref, into); }
    virtual void LoadValue(const char* key, json_object* value) { LoadRef(ref, key, value); }
    virtual int DropDownChoice(int, std::string*) { return 0; }

    DBGControl* next = nullptr;
    DBGControl* prev = nullptr;
    int fullWidth;
    int id;
    std::string label;
    DbgRefNode* ref;

protected:
    static void SaveRef(DbgRefNode* r, json_object* into) {
        if (!r) return;
        RValue v;
        v.InitUndefined();
        if (DbgRef_Read(r, &v) && v.Kind() != VALUE_UNDEFINED && v.Kind() != VALUE_UNSET)
            json_object_object_add(into, r->name.c_str(), Json_EncodeValue(nullptr, v));
        v.Release();
    }
    static void LoadRef(DbgRefNode* r, const char* key, json_object* value) {
        if (!r || r->name != key) return;
        RValue v;
        v.InitUndefined();
        Json_ToValue(v, nullptr, value);
        DbgRef_Write(r, v);
        v.Release();
    }
    // A labelled kind: its label in the first column, its widget in the second.
    bool ReadForWidget(RValue* v) {
        const bool ok = DbgRef_Read(ref, v);
        if (!ok) s_disabledThisFrame.push_back(this);
        return ok;
    }
    void WidgetId(char* buf, std::size_t n) const { std::snprintf(buf, n, "##%p", static_cast<const void*>(this)); }
    template <typename F> void Labelled(F widget) {
        ImGui::TextUnformatted(label.c_str());
        ImGui::NextColumn();
        widget();
        ImGui::NextColumn();
    }
};

namespace {

struct Disabled {
    bool on;
    explicit Disabled(bool on) : on(on) {
        if (on) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
    }
    ~Disabled() {
        if (on) ImGui::PopStyleVar();
    }
};

class DBGCheckBox : public DBGControl {
public:
    DBGCheckBox(const char* l, DbgRefNode* r) : DBGControl(l, r, 0) {}
    void Draw() override {
        Labelled([&] {
            RValue v;
            v.InitUndefined();
            const bool ok = ReadForWidget(&v);
            bool b = ok && v.ToBool();
            v.Release();
            char id[32];
            WidgetId(id, sizeof id);
            Disabled d(!ok);
            if (ImGui::Checkbox(id, &b) && ok) {
                RValue w;
                w.InitBool(b);
                DbgRef_Write(ref, w);
            }
        });
    }
};

class DBGColour : public DBGControl {
public:
    DBGColour(const char* l, DbgRefNode* r) : DBGControl(l, r, 0) {}
    void Draw() override {
        Labelled([&] {
            RValue v;
            v.InitUndefined();
            const bool ok = ReadForWidget(&v);
            const std::uint32_t c = ok ? std::uint32_t(v.ToInt64()) : 0xFFFFFFFFu;
            v.Release();
            float rgb[3] = {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                            float((c >> 16) & 0xFF) / 255.0f};
            char id[32];
            WidgetId(id, sizeof id);
            Disabled d(!ok);
            if (ImGui::ColorEdit3(id, rgb) && ok) {
                const std::int64_t a = c >> 24;
                const std::int64_t r = std::int64_t(rgb[0] * 255), g = std::int64_t(rgb[1] * 255),
                                   b = std::int64_t(rgb[2] * 255);
                RValue w;
                w.InitInt64(r + g * 256 + b * 65536 + a * 16777216);
                DbgRef_Write(ref, w);
            }
        });
    }
};

class DBGDropDown : public DBGControl {
public:
    DBGDropDown(const char* l, DbgRefNode* r) : DBGControl(l, r, 0) {}
    ~DBGDropDown() override {
        for (RValue& v : values) v.Release();
    }
    std::vector<std::string> names;
    std::vector<std::int64_t> ints; // text form
    std::vector<RValue> values;     // array form
    int Selected(const RValue& v, bool ok) const {
        if (!ok) return 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (values.empty() ? double(ints[i]) == v.ToReal() : RValue::Compare(values[i], v, 1e-5, false) == 0)
                return int(i);
        }
        return 0;
    }
    void Draw() override {
        Labelled([&] {
            RValue v;
            v.InitUndefined();
            const bool ok = ReadForWidget(&v);
            int sel = Selected(v, ok);
            v.Release();
            char id[32];
            WidgetId(id, sizeof id);
            Disabled d(!ok);
            auto getter = [](void* data, int i, const char** out) {
                *out = static_cast<DBGDropDown*>(data)->names[std::size_t(i)].c_str();
                return true;
            };
            if (ImGui::Combo(id, &sel, getter, this, int(names.size()), 4) && ok) Choose(sel);
        });
    }
    void Choose(int i) {
        if (i < 0 || i >= int(names.size())) return;
        RValue w;
        if (values.empty())
            w.InitNumber(double(ints[std::size_t(i)]));
        else
            w.CopyInit(values[std::size_t(i)]);
        DbgRef_Write(ref, w);
        w.Release();
    }
    int DropDownChoice(int item, std::string* name) override {
        if (item < 0 || item >= int(names.size())) return -1;
        if (name) *name = names[std::size_t(item)];
        return values.empty() ? int(ints[std::size_t(item)]) : 0;
    }
};

class DBGSameLine : public DBGControl {
public:
    DBGSameLine() : DBGControl("", nullptr, 1) {}
    void Draw() override { ImGui::SameLine(); }
};

class DBGSlider : public DBGControl {
public:
    DBGSlider(const char* l, DbgRefNode* r, double lo, double hi, double step, bool whole)
        : DBGControl(l, r, 0), lo(lo), hi(hi), step(step), whole(whole) {}
    double lo, hi, step;
    bool whole;
    void Draw() override {
        Labelled([&] {
            RValue v;
            v.InitUndefined();
            const bool ok = ReadForWidget(&v);
            // A real slider keeps its value in single precision, an integer one as a 32-bit integer.
            const double read = ok ? v.ToReal() : 0.0;
            const double value = whole ? double(Dbg_TruncInt(read)) : double(float(read));
            v.Release();
            char id[32];
            WidgetId(id, sizeof id);
            Disabled d(!ok);
            double written = 0;
            bool changed = false;
            // A step of 0 (or one too small to count positions) slides continuously, like no step.
            const double range = hi - lo;
            const double positions = step > 0 ? std::floor(range / step) : -1;
            // ImGui slides integers within half the 32-bit range.
            constexpr int kHalf = 2147483647 / 2;
            if (step > 0 && std::isfinite(positions) && positions >= 0 && positions <= kHalf) {
                int p = Dbg_TruncInt((value - lo) / step);
                char text[64];
                if (whole)
                    std::snprintf(text, sizeof text, "%d", Dbg_TruncInt(value));
                else
                    std::snprintf(text, sizeof text, "%.3f", float(value));
                changed = ImGui::SliderInt(id, &p, 0, int(positions), text);
                written = whole ? double(Dbg_TruncInt(lo) + Dbg_TruncInt(p * step)) : double(float(p * step + lo));
            } else if (whole) {
                int iv = Dbg_TruncInt(value);
                const int a = std::clamp(Dbg_TruncInt(lo), -kHalf, kHalf),
                          b = std::clamp(Dbg_TruncInt(hi), -kHalf, kHalf);
                changed = ImGui::SliderInt(id, &iv, std::min(a, b), std::max(a, b), "%d");
                written = iv;
            } else {
                float fv = float(value);
                // Limits that ImGui cannot slide over (not numbers, or the whole double range) are
                // kept to what a float holds; NaN limits leave the value as it is.
                float a = std::isfinite(float(lo)) ? float(lo) : -FLT_MAX / 2;
                float b = std::isfinite(float(hi)) ? float(hi) : FLT_MAX / 2;
                if (std::isnan(lo) || std::isnan(hi)) a = b = fv;
                changed = ImGui::SliderFloat(id, &fv, std::min(a, b), std::max(a, b), "%.3f");
                written = fv;
            }
            if (changed && ok) {
                RValue w;
                w.InitNumber(written);
                DbgRef_Write(ref, w);
            }
        });
    }
};

class DBGText : public DBGControl {
public:
    DBGText(const char* text, DbgRefNode* r) : DBGControl(text, r, 1) {}
    std::string Shown() {
        if (!ref) return label;
        RValue v;
        v.InitUndefined();
        const bool ok = DbgRef_Read(ref, &v);
        if (!ok) s_disabledThisFrame.push_back(this);
        std::string s = ok ? Dbg_ValueText(v) : "Unable to evaluate";
        v.Release();
        return s;
    }
    void Draw() override { ImGui::TextUnformatted(Shown().c_str()); }
};

class DBGTextSeparator : public DBGText {
public:
    DBGTextSeparator(const char* text, DbgRefNode* r, int alignment)
        : DBGText(text, r), align(alignment == 1   ? 0.5f
                                  : alignment == 2 ? 1.0f
                                                   : 0.0f) {}
    float align;
    void Draw() override {
        // ImGui 1.86 has no separator text: the caption at its alignment across the line, at the
        // top of a row padded 20 x 3, with a separator of 3 pixels either side at the row's middle.
        const std::string s = Shown();
        const ImVec2 pad(20, 3), pos = ImGui::GetCursorScreenPos(), text = ImGui::CalcTextSize(s.c_str());
        const float w = ImGui::GetContentRegionAvail().x, h = std::max(text.y + 2 * pad.y, 3.0f);
        const float x = pos.x + pad.x + std::max(0.0f, (std::max(0.0f, w - 2 * pad.x) - text.x) * align);
        const float y = std::floor(pos.y + h * 0.5f + 0.99999f), spacing = ImGui::GetStyle().ItemSpacing.x;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImU32 line = ImGui::GetColorU32(ImGuiCol_Separator);
        if (text.x > 0 && x - spacing > pos.x) dl->AddLine(ImVec2(pos.x, y), ImVec2(x - spacing, y), line, 3.0f);
        if (text.x > 0 && pos.x + w > x + text.x + spacing)
            dl->AddLine(ImVec2(x + text.x + spacing, y), ImVec2(pos.x + w, y), line, 3.0f);
        dl->AddText(ImVec2(x, pos.y), ImGui::GetColorU32(ImGuiCol_Text), s.c_str());
        ImGui::Dummy(ImVec2(std::max(w, text.x + 2 * pad.x), h));
    }
};

class DBGWatch : public DBGControl {
public:
    DBGWatch(const char* l, DbgRefNode* r) : DBGControl(l, r, 0) {}
    void Draw() override {
        Labelled([&] {
            RValue v;
            v.InitUndefined();
            const bool ok = ReadForWidget(&v);
            ImGui::TextUnformatted(ok ? Dbg_ValueText(v).c_str() : "Unable to evaluate");
            v.Release();
        });
    }
};

class DBGTextInput : public DBGControl {
public:
    DBGTextInput(const char* l, DbgRefNode* r, const char* type) : DBGControl(l, r, 0) {
        const char c = type && *type ? type[0] : 's';
        kind = (c == 'd' || c == 'i') ? 2 : (c == 'f' || c == 'g' || c == 'r') ? 3 : 1;
    }
    char buffer[1024] = {};
    int kind;
    void Draw() override {
        Labelled([&] {
            RValue v;
            v.InitUndefined();
            const bool ok = ReadForWidget(&v);
            const std::string s = !ok ? "" : v.Kind() == VALUE_UNSET ? "unset" : Dbg_ValueText(v);
            v.Release();
            std::snprintf(buffer, sizeof buffer, "%.1023s", s.c_str());
            char id[32];
            WidgetId(id, sizeof id);
            Disabled d(!ok);
            if (ImGui::InputText(id, buffer, sizeof buffer) && ok) Store(buffer);
        });
    }
    void Store(const char* text) {
        RValue w;
        if (kind == 2)
            w.InitInt64(std::strtoll(text, nullptr, 10));
        else if (kind == 3)
            w.InitNumber(std::strtod(text, nullptr));
        else {
            w.InitUndefined();
            w.SetString(text);
        }
        DbgRef_Write(ref, w);
        w.Release();
    }
};

bool Callable(const RValue& v) {
    return ValueHook_IsCallable(v);
}

class DBGButton : public DBGControl {
public:
    DBGButton(const char* l, DbgRefNode* r, int w, int h) : DBGControl(l, r, 1), width(w), height(h) {}
    int width, height;
    void Draw() override {
        if (!ref) return;
        RValue v;
        v.InitUndefined();
        const bool ok = DbgRef_Read(ref, &v) && Callable(v);
        if (!ok) s_disabledThisFrame.push_back(this);
        Disabled d(!ok);
        if (ImGui::Button(label.c_str(), ImVec2(float(width), float(height))) && ok) DBG_QueueCall(v, nullptr);
        v.Release();
    }
};

// A sprite frame's picture: its texture and the cropped rectangle inside the page, with the
// offsets of the crop inside the frame.
struct FramePicture {
    NativeTexture* texture = nullptr;
    float texW = 1, texH = 1;
    int x = 0, y = 0, w = 0, h = 0; // the cropped rectangle on the page
    int xOffset = 0, yOffset = 0;
};
bool PictureOf(int sprite, int* frame, int* frames, const char** name, FramePicture* out) {
    const CSprite* s = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
    if (!s || s->frameCount <= 0) return false;
    *frames = s->frameCount;
    *frame = ((*frame % s->frameCount) + s->frameCount) % s->frameCount;
    *name = Sprite_GetName(sprite);
    const TexturePageEntry* e = s->pageEntries && *frame < s->pageEntryCount ? s->pageEntries[*frame] : nullptr;
    if (!e) return false;
    TextureRecord* t = GR_Texture_GetForDraw(e->texture, false, false, true, false);
    if (!t || !t->native || t->width <= 0 || t->height <= 0) return false;
    out->texture = t->native;
    out->texW = float(t->width), out->texH = float(t->height);
    out->x = e->x, out->y = e->y, out->w = e->pageWidth, out->h = e->pageHeight;
    out->xOffset = e->xOffset, out->yOffset = e->yOffset;
    return out->w > 0 && out->h > 0;
}

// A sprite frame, named with its frame number, at the control's size (or the crop's).
class DBGSprite : public DBGControl {
public:
    DBGSprite(const char* l, DbgRefNode* sprite, DbgRefNode* frame, int w, int h, int fullWidth = 0)
        : DBGControl(l, sprite, fullWidth), frame(frame), width(w), height(h) {}
    DbgRefNode* frame;
    int width, height;
    void SaveValue(json_object* into) override {
        SaveRef(ref, into);
        SaveRef(frame, into);
    }
    void LoadValue(const char* key, json_object* value) override {
        LoadRef(ref, key, value);
        LoadRef(frame, key, value);
    }
    // The shown size: the control's, else the crop's width and the height that keeps its shape.
    void ShownSize(const FramePicture& p, int* w, int* h) const {
        *w = width > 0 ? width : p.w;
        *h = height > 0 ? height : int(float(p.h) * float(*w) / float(p.w));
    }
    bool Read(int* sprite, int* f) {
        RValue s, fr;
        s.InitUndefined();
        fr.InitUndefined();
        const bool ok = ReadForWidget(&s) && DbgRef_Read(frame, &fr);
        *sprite = ok ? s.ToInt32() : -1;
        *f = ok ? fr.ToInt32() : 0;
        s.Release();
        fr.Release();
        return ok;
    }
    void Draw() override {
        Labelled([&] {
            int sprite = -1, f = 0, frames = 0;
            const char* name = "";
            FramePicture p;
            if (!Read(&sprite, &f) || !PictureOf(sprite, &f, &frames, &name, &p)) return;
            ImGui::Text("%s - frame %d/%d", name, f, frames);
            int w, h;
            ShownSize(p, &w, &h);
            const ImVec2 start = ImGui::GetCursorPos();
            ImGui::SetCursorPos(ImVec2(start.x + float(p.xOffset), start.y + float(p.yOffset)));
            ImGui::Image(p.texture, ImVec2(float(w), float(h)), ImVec2(p.x / p.texW, p.y / p.texH),
                         ImVec2((p.x + p.w) / p.texW, (p.y + p.h) / p.texH));
            ImGui::SetCursorPos(ImVec2(start.x + float(w), start.y + float(h)));
        });
    }
};

ImVec4 Rgba(std::uint32_t abgr) {
    return ImVec4(float(abgr & 0xFF) / 255, float((abgr >> 8) & 0xFF) / 255, float((abgr >> 16) & 0xFF) / 255,
                  float((abgr >> 24) & 0xFF) / 255);
}

// An image button over a region of the frame that queues a call of its callback when pressed.
class DBGSpriteButton : public DBGSprite {
public:
    DBGSpriteButton(DbgRefNode* callback, DbgRefNode* sprite, DbgRefNode* frame, int w, int h, int x, int y,
                    int regionW, int regionH, std::uint32_t background, std::uint32_t tint)
        : DBGSprite(nullptr, sprite, frame, w, h), callback(callback), x(x), y(y), regionW(regionW), regionH(regionH),
          background(background), tint(tint) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "#%p", static_cast<void*>(this));
        label = buf;
    }
    DbgRefNode* callback;
    int x, y, regionW, regionH;
    std::uint32_t background, tint;
    void Draw() override {
        RValue v;
        v.InitUndefined();
        int sprite = -1, f = 0, frames = 0;
        const char* name = "";
        FramePicture p;
        const bool ok =
            Read(&sprite, &f) && DbgRef_Read(callback, &v) && Callable(v) && PictureOf(sprite, &f, &frames, &name, &p);
        if (!ok) s_disabledThisFrame.push_back(this);
        if (ok) {
            int w, h;
            ShownSize(p, &w, &h);
            const int x0 = x <= p.w ? x : 0, y0 = y <= p.h ? y : 0;
            int rw = regionW > 0 ? regionW : p.w, rh = regionH > 0 ? regionH : p.h;
            if (x + rw > p.w) rw = p.w - x;
            if (y + rh > p.h) rh = p.h - y;
            const ImVec2 start = ImGui::GetCursorPos();
            ImGui::SetCursorPos(ImVec2(start.x + float(p.xOffset + x0), start.y + float(p.yOffset + y0)));
            const float u0 = float(p.x + x) / p.texW, v0 = float(p.y + y) / p.texH;
            const float u1 = float(p.x + x + rw) / p.texW, v1 = float(p.y + y + rh) / p.texH;
            ImGui::PushID(label.c_str());
            if (ImGui::ImageButton(p.texture, ImVec2(float(w), float(h)), ImVec2(u0, v0), ImVec2(u1, v1), -1,
                                   Rgba(background), Rgba(tint)))
                DBG_QueueCall(v, nullptr);
            ImGui::PopID();
            ImGui::SetCursorPos(ImVec2(start.x + float(w), start.y + float(h)));
        }
        v.Release();
    }
};

} // namespace

// ---- 3. Sections and views ---------------------------------------------------------------------

class DBGSection : public DBGControl {
public:
    DBGSection(const char* name, bool open) : DBGControl(name, nullptr, 1), openByDefault(open) {}
    ~DBGSection() override {
        for (DBGControl* c = first; c;) {
            DBGControl* n = c->next;
            delete c;
            c = n;
        }
    }
    void Append(DBGControl* c) {
        c->prev = last;
        if (last)
            last->next = c;
        else
            first = c;
        last = c;
        ++count;
    }
    void Unlink(DBGControl* c) {
        (c->prev ? c->prev->next : first) = c->next;
        (c->next ? c->next->prev : last) = c->prev;
        c->next = c->prev = nullptr;
        --count;
    }
    bool Holds(const void* c) const {
        for (DBGControl* k = first; k; k = k->next)
            if (k == c) return true;
        return false;
    }
    void Draw() override {
        ImGui::SetNextItemOpen(openByDefault, ImGuiCond_Once);
        const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_AllowItemOverlap);
        // Copy and Paste beside the header, open or not: the section's values as a JSON object.
        const float right = ImGui::GetWindowContentRegionMax().x;
        ImGui::SameLine(right - 122);
        if (ImGui::Button("Copy##foo", ImVec2(60, 20))) Copy();
        ImGui::SameLine(right - 60);
        if (ImGui::Button("Paste##foo", ImVec2(60, 20))) Paste();
        if (!open) return;
        ImGui::Columns(1);
        int previous = 1;
        for (DBGControl* c = first; c; c = c->next) {
            ImGui::PushID(c->id);
            if (c->fullWidth != previous) ImGui::Columns(c->fullWidth ? 1 : 2, nullptr, true);
            previous = c->fullWidth;
            c->Draw();
            ImGui::PopID();
        }
        ImGui::Columns(1);
    }
    void Copy() {
        json_object* object = json_object_new_object();
        for (DBGControl* c = first; c; c = c->next) c->SaveValue(object);
        Host::Clipboard_SetText(json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY));
        json_object_put(object);
    }
    // Text that is not a JSON object changes nothing; keys that name no reference are passed by.
    void Paste() {
        if (!Host::Clipboard_HasText()) return;
        const std::string text = Host::Clipboard_GetText();
        json_object* parsed = json_tokener_parse(text.c_str());
        if (parsed && json_object_is_type(parsed, json_type_object)) {
            json_object_object_foreach(parsed, key, value) {
                for (DBGControl* c = first; c; c = c->next) c->LoadValue(key, value);
            }
        }
        if (parsed) json_object_put(parsed);
    }
    DBGControl* first = nullptr;
    DBGControl* last = nullptr;
    int count = 0;
    DBGView* view = nullptr;
    bool openByDefault;
};

class DBGView : public DBGControl {
public:
    DBGView(const char* name, bool visible, int x, int y, int w, int h)
        : DBGControl(name, nullptr, 1), visible(visible), x(x), y(y), width(w), height(h) {}
    ~DBGView() override {
        for (DBGSection* s : sections) delete s;
    }
    void Draw() override {
        if (!visible) return;
        if (!(x == -1 && y == -1)) ImGui::SetNextWindowPos(ImVec2(float(x), float(y)), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
        char title[260];
        std::snprintf(title, sizeof title, "%.200s##%p", label.c_str(), static_cast<void*>(this));
        ImGui::Begin(title, &visible);
        if (!ImGui::IsWindowCollapsed()) {
            ImGui::BeginChild("##Sections");
            for (DBGSection* s : sections) {
                ImGui::PushID(s->id);
                s->Draw();
                ImGui::PopID();
            }
            ImGui::EndChild();
        }
        collapsed = ImGui::IsWindowCollapsed();
        ImGui::End();
    }
    void AddSection(DBGSection* s) {
        sections.push_back(s);
        current = s;
        s->view = this;
    }
    int IndexOf(const void* s) const {
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (sections[i] == s) return int(i);
        return -1;
    }
    bool visible, collapsed = false;
    int x, y, width, height;
    std::vector<DBGSection*> sections;
    DBGSection* current = nullptr;
};

namespace {
std::vector<DBGView*> s_views;
DBGView* s_currentView = nullptr;

int ViewIndex(const void* v) {
    for (std::size_t i = 0; i < s_views.size(); ++i)
        if (s_views[i] == v) return int(i);
    return -1;
}

DBGView* CurrentViewOrDefault() {
    if (!s_currentView) {
        s_currentView = new DBGView("Default", true, -1, -1, 500, 400);
        s_views.push_back(s_currentView);
    }
    return s_currentView;
}

void Shown() {
    g_DebugOverlay.openMask |= 0x40000100u;
}

template <typename T> T* Add(T* c) {
    DBGView* v = CurrentViewOrDefault();
    if (!v->current) v->AddSection(new DBGSection("Default", true));
    v->current->Append(c);
    Shown();
    return c;
}
} // namespace

void DBG_DrawViews() {
    s_disabledThisFrame.clear();
    for (DBGView* v : s_views) {
        ImGui::PushID(v->id);
        v->Draw();
        ImGui::PopID();
    }
    s_lastDisabled = s_disabledThisFrame.empty() ? nullptr : s_disabledThisFrame.back();
}

bool DBG_ViewVisible(const void* view) {
    for (DBGView* v : s_views)
        if (v == view) return v->visible;
    return false;
}

void DBG_ViewMenuItems() {
    for (DBGView* v : s_views) {
        ImGui::PushID(v->id);
        ImGui::MenuItem(v->label.c_str(), nullptr, &v->visible);
        ImGui::PopID();
    }
}

// ---- 4. Entry points ----------------------------------------------------------------------------

DBGControl* DBG_AddButton(const char* label, int ref, int width, int height) {
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGButton(label, r, width, height)) : nullptr;
}

DBGControl* DBG_AddCheckBox(const char* label, int ref) {
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGCheckBox(label, r)) : nullptr;
}

DBGControl* DBG_AddColour(const char* label, int ref) {
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGColour(label, r)) : nullptr;
}

DBGControl* DBG_AddDropDownFromText(const char* label, int ref, const char* choices) {
    DbgRefNode* r = DbgRef_Get(ref);
    if (!r) return nullptr;
    auto* d = new DBGDropDown(label, r);
    // Items "name" or "name:value", comma separated; values count up from the last one given.
    const std::string text = choices ? choices : "";
    std::int64_t next = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t colon = item.find(':');
        if (colon != std::string::npos) {
            next = std::strtoll(item.c_str() + colon + 1, nullptr, 10);
            item.resize(colon);
        }
        d->names.push_back(item);
        d->ints.push_back(next++);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return Add(d);
}

DBGControl* DBG_AddDropDownFromArray(const char* label, int ref, int count, const std::string* names,
                                     const RValue* values) {
    DbgRefNode* r = DbgRef_Get(ref);
    if (!r) return nullptr;
    auto* d = new DBGDropDown(label, r);
    for (int i = 0; i < count; ++i) {
        d->names.push_back(names[i]);
        d->ints.push_back(0);
        RValue v;
        v.CopyInit(values[i]);
        d->values.push_back(v);
    }
    return Add(d);
}

DBGControl* DBG_AddSameLine() {
    return Add(new DBGSameLine);
}

DBGSection* DBG_AddSection(const char* name, bool open) {
    auto* s = new DBGSection(name, open);
    CurrentViewOrDefault()->AddSection(s);
    Shown();
    return s;
}

DBGControl* DBG_AddSlider(const char* label, int ref, double minimum, double maximum, double step) {
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGSlider(label, r, minimum, maximum, step, false)) : nullptr;
}

DBGControl* DBG_AddSliderInt(const char* label, int ref, int minimum, int maximum, int step) {
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGSlider(label, r, minimum, maximum, step, true)) : nullptr;
}

DBGControl* DBG_AddSprite(const char* label, int sprite, int frame, int width, int height) {
    DbgRefNode* s = DbgRef_Get(sprite);
    DbgRefNode* f = DbgRef_Get(frame);
    return s && f ? Add(new DBGSprite(label, s, f, width, height)) : nullptr;
}

DBGControl* DBG_AddSpriteButton(int callback, int sprite, int frame, int width, int height, int x, int y, int w, int h,
                                std::uint32_t background, std::uint32_t tint) {
    DbgRefNode* c = DbgRef_Get(callback);
    DbgRefNode* s = DbgRef_Get(sprite);
    DbgRefNode* f = DbgRef_Get(frame);
    return c && s && f ? Add(new DBGSpriteButton(c, s, f, width, height, x, y, w, h, background, tint)) : nullptr;
}

DBGControl* DBG_AddText(const char* text, int ref) {
    if (text) return Add(new DBGText(text, nullptr));
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGText(nullptr, r)) : nullptr;
}

DBGControl* DBG_AddTextInput(const char* label, int ref, const char* type) {
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGTextInput(label, r, type)) : nullptr;
}

DBGControl* DBG_AddTextSeparator(const char* text, int ref, int alignment) {
    if (text) return Add(new DBGTextSeparator(text, nullptr, alignment));
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGTextSeparator(nullptr, r, alignment)) : nullptr;
}

DBGView* DBG_AddView(const char* name, bool visible, int x, int y, int width, int height) {
    auto* v = new DBGView(name, visible, x, y, width, height);
    s_views.push_back(v);
    s_currentView = v;
    Shown();
    return v;
}

DBGControl* DBG_AddWatch(const char* label, int ref) {
    DbgRefNode* r = DbgRef_Get(ref);
    return r ? Add(new DBGWatch(label, r)) : nullptr;
}

namespace {
DBGSection* SectionHolding(const void* c) {
    for (DBGView* v : s_views)
        for (DBGSection* s : v->sections)
            if (s->Holds(c)) return s;
    return nullptr;
}
DBGView* ViewHolding(const void* s) {
    for (DBGView* v : s_views)
        if (v->IndexOf(s) >= 0) return v;
    return nullptr;
}
} // namespace

bool DBG_DeleteControl(const void* control) {
    DBGSection* s = control ? SectionHolding(control) : nullptr;
    if (!s) return false;
    auto* c = const_cast<DBGControl*>(static_cast<const DBGControl*>(control));
    s->Unlink(c);
    delete c;
    return true;
}

bool DBG_DeleteSection(const void* section) {
    DBGView* v = section ? ViewHolding(section) : nullptr;
    if (!v) return false;
    const int i = v->IndexOf(section);
    if (v->current == section) {
        const int n = int(v->sections.size());
        v->current = i + 1 < n ? v->sections[std::size_t(i + 1)] : i > 0 ? v->sections[std::size_t(i - 1)] : nullptr;
    }
    DBGSection* s = v->sections[std::size_t(i)];
    v->sections.erase(v->sections.begin() + i);
    delete s;
    return true;
}

bool DBG_DeleteView(const void* view) {
    const int i = ViewIndex(view);
    if (i < 0) return false;
    if (s_currentView == view) {
        const int n = int(s_views.size());
        s_currentView = i + 1 < n ? s_views[std::size_t(i + 1)] : i > 0 ? s_views[std::size_t(i - 1)] : nullptr;
    }
    DBGView* v = s_views[std::size_t(i)];
    s_views.erase(s_views.begin() + i);
    delete v;
    return true;
}

bool DBG_ControlExists(const void* control) {
    return control && SectionHolding(control) != nullptr;
}

bool DBG_SectionExists(const void* section) {
    return section && ViewHolding(section) != nullptr;
}

bool DBG_ViewExists(const void* view) {
    return ViewIndex(view) >= 0;
}

bool DBG_SetView(const void* view) {
    const int i = ViewIndex(view);
    if (i < 0) return false;
    s_currentView = s_views[std::size_t(i)];
    return true;
}

bool DBG_SetSection(const void* section) {
    // The section's view becomes current first; a pointer that is no live section changes nothing.
    if (DBGView* owner = section ? ViewHolding(section) : nullptr) s_currentView = owner;
    if (!s_currentView) return false;
    const int i = s_currentView->IndexOf(section);
    if (i < 0) return false;
    s_currentView->current = s_currentView->sections[std::size_t(i)];
    return true;
}

void DBG_DeleteAll() {
    for (DBGView* v : s_views) delete v;
    s_views.clear();
    s_currentView = nullptr;
    s_disabledThisFrame.clear();
    s_lastDisabled = nullptr;
}

DbgReadout DBG_Readout() {
    DbgReadout r;
    r.views = int(s_views.size());
    if (s_currentView) {
        r.currentView = s_currentView->label;
        r.viewWidth = s_currentView->width;
        r.viewHeight = s_currentView->height;
        r.sectionsInCurrentView = int(s_currentView->sections.size());
        if (DBGSection* s = s_currentView->current) {
            r.currentSection = s->label;
            r.controlsInCurrentSection = s->count;
            if (s->last) r.lastLabel = s->last->label;
        }
    }
    r.lastDisabled = s_lastDisabled != nullptr;
    return r;
}

std::string DBG_ControlLabel(const void* control) {
    if (!DBG_ControlExists(control)) return std::string();
    return static_cast<const DBGControl*>(control)->label;
}

int DBG_DropDownChoice(const void* control, int item, std::string* name) {
    if (!DBG_ControlExists(control)) return -1;
    return const_cast<DBGControl*>(static_cast<const DBGControl*>(control))->DropDownChoice(item, name);
}

bool DBG_ControlDisabled(const void* control) {
    for (const void* c : s_disabledThisFrame)
        if (c == control) return true;
    return false;
}

// ---- 5. Queued calls ----------------------------------------------------------------------------

namespace {
struct PendingCall {
    RValue method, argument;
};
std::vector<PendingCall> s_pending;
} // namespace

void DBG_QueueCall(const RValue& method, const char* text) {
    PendingCall p;
    p.argument.InitNumber(0);
    p.method.CopyInit(method);
    if (text) {
        p.argument.Release();
        p.argument.InitUndefined();
        Json_ParseText(p.argument, text);
    }
    s_pending.push_back(p);
}

void DBG_RunPendingCalls() {
    std::vector<PendingCall> calls;
    calls.swap(s_pending);
    for (PendingCall& p : calls) {
        CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        RValue result;
        result.InitUndefined();
        RValue* argv[1] = {&p.argument};
        Method_Call(global, global, result, 1, p.method, argv);
        result.Release();
        p.method.Release();
        p.argument.Release();
    }
}

int DBG_PendingCallCount() {
    return int(s_pending.size());
}
