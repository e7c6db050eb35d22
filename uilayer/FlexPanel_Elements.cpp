// The layer elements of flexpanel data: the "layerElements" array read into a panel's elements
// (instances, sequences, sprites and text items, each with its flex members first), and each
// element written back as a struct with the same member names, so that what is written reads
// back without complaint.
#include "Files/Code/Array.h"
#include "Files/Code/CodeTable.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Array.h"
#include "Files/Object/Object_Class.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable.h"
#include "uilayer/FlexPanel.h"

#include <cstring>
#include <set>
#include <string>

namespace flex_elements {
namespace {

// Turns script structs into layer elements and back. Reading makes one Item per struct: the flex
// members come first, then the reader chosen by "type" fills a new element, which the container
// takes over once nothing has stopped the read. Every name asked for is noted on the way, so the
// last step can report the members nobody asked for. Writing picks the kind by dynamic type and
// stores values under the names the readers take, so a member added on one side needs its twin on
// the other. Nothing here touches a room layer; the elements' AddToLayer does that later.
const char* const kOriginNames[] = {"TopLeft",     "TopCentre",  "TopRight",     "MiddleLeft",  "MiddleCentre",
                                    "MiddleRight", "BottomLeft", "BottomCentre", "BottomRight", "Custom"};

// Objects and fonts are checked by asking whether the index exists, through this function and the
// next; sequences and sprites are checked against an upper bound passed to the converter instead.
bool ObjectValid(std::int32_t i) {
    return Object_Exists(i);
}
bool FontValid(std::int32_t i) {
    return Font_Exists(i);
}

// One item being read: its members, the names accepted so far, and whether reading must stop.
class Item {
public:
    // Keeps a bare pointer and neither owns nor roots the struct, so the object must be non-null
    // and stay reachable for as long as the Item is used.
    explicit Item(ZDObjectBase* object) : m_object(object) {}

    // The member as argument 0 of a converter, or null (a missing member).
    RValue* Take(const char* name) {
        // Noted even when the member is missing, which does no harm: ReportUnknown walks only the
        // members the struct really has.
        m_accepted.insert(name);
        return m_object->FindMember(name);
    }
    // For members that are legal but whose value is not used. Without this call they would be
    // reported as unknown.
    void Accept(const char* name) { m_accepted.insert(name); }
    // On a missing key this sets out to null, reports the name and sets stopped. The caller must
    // return at once without using out, and whoever called the reader must check stopped.
    bool Required(const char* name, RValue*& out) {
        out = Take(name);
        if (out) return true;
        Error_Report("Required key '%s' missing in flexpanel struct", name);
        stopped = true;
        return false;
    }
    // The fallback stands in only for a missing member. One that is present goes through the
    // converter, whatever its kind.
    double Real(const char* name, double fallback) {
        RValue* m = Take(name);
        return m ? Arg_GetReal(m, 0) : fallback;
    }
    std::int32_t Int(const char* name, std::int32_t fallback) {
        RValue* m = Take(name);
        return m ? Arg_GetInt32(m, 0) : fallback;
    }
    bool Bool(const char* name, bool fallback) {
        RValue* m = Take(name);
        return m ? Arg_GetBool(m, 0) : fallback;
    }
    // Reports every member that no reader accepted.
    void ReportUnknown() {
        // A struct that has never been given a member may have no member map, and then there is
        // nothing to report. Call this only after the readers have run, since a name not yet taken
        // counts as unknown.
        if (!m_object->m_pMembers) return;
        m_object->m_pMembers->ForEach([&](std::int32_t slot, RValue*) {
            const char* name = Variable_GetSlotName(m_object, slot);
            if (name && !m_accepted.count(name)) Error_Report("Unknown property '%s' in flexpanel element data", name);
        });
    }

    // Set by a missing required key or a bad anchor name, and not cleared again. It ends the whole
    // array read, not just this item.
    bool stopped = false;

private:
    ZDObjectBase* m_object;
    std::set<std::string> m_accepted;
};

// Fills flex from the shared "flex..." members. It runs before the element is allocated, so a bad
// anchor can end the read with nothing to free.
void ReadFlex(Item& in, ElementFlexProperties& flex) {
    flex.visible = in.Bool("flexVisible", true);
    // Without this member the anchor keeps the value ElementFlexProperties starts with.
    if (RValue* anchor = in.Take("flexAnchor")) {
        const char* text = Arg_GetString(anchor, 0);
        int found = -1;
        // The position in the table is the anchor's value, so the order of the names matters:
        // "MiddleCentre" is 4, which UILayerElement_AnchorPoint splits into column 4 % 3 = 1 and
        // row 4 / 3 = 1. "Custom" is 9, outside its 0 to 8, and so adds no base point to the
        // offset. The limit of 10 must follow the table's length. The match is case-sensitive, and
        // a null text skips the loop and ends as invalid.
        for (int k = 0; k < 10 && text; ++k)
            if (std::strcmp(text, kOriginNames[k]) == 0) found = k;
        if (found < 0) {
            Error_Report("Invalid enum constant '%s' in flexpanel struct", text ? text : "");
            in.stopped = true;
            return;
        }
        flex.anchor = found;
    }
    flex.stretchWidth = in.Bool("flexStretchWidth", false);
    flex.stretchHeight = in.Bool("flexStretchHeight", false);
    flex.tileHorizontal = in.Bool("flexTileHorizontal", false);
    flex.tileVertical = in.Bool("flexTileVertical", false);
    flex.keepAspect = in.Bool("flexStretchKeepAspect", false);
}

// Like the other readers, this returns a non-null element even when a required key is missing. It
// is then only partly filled, and the caller deletes it after checking stopped.
UILayerElement* ReadInstance(Item& in) {
    auto* e = new UILayerInstance;
    e->order = in.Int("elementOrder", 0);
    RValue* object;
    if (!in.Required("instanceObjectIndex", object)) return e;
    e->object = Arg_GetRefIndexValidated(object, 0, REFTYPE_OBJECT, &ObjectValid, false, false);
    // The writer emits the instance's id, but it belongs to the running instance. It is let
    // through unused, as elementId is below, because AddToLayer gives the new element its own.
    in.Accept("instanceId");
    // Anything but a struct here is ignored without a report, and the element is left without
    // variables of its own.
    if (RValue* vars = in.Take("instanceVariables"))
        if (vars->Kind() == VALUE_OBJECT && vars->pObject) {
            RValue copy;
            copy.InitUndefined();
            RValue_InitNewStruct(&copy);
            Struct_InitPlain(&copy, nullptr, nullptr, 0);
            // The members go into a fresh struct, so the element does not hold on to the one the
            // script passed in.
            copy.pObject->CopyMembersFrom(vars->pObject, false);
            e->variables = copy.pObject;
            // The element is not a collected object, so its plain pointer would not keep the
            // struct alive. The pin does, and ~UILayerInstance undoes it, so the two must stay
            // paired. It has to come before the local value is released.
            GC_PinObject(e->variables);
            copy.Release();
        }
    in.Accept("elementId");
    // Values are narrowed from double to float, so a script's 0.1 is written back as about
    // 0.10000000149.
    e->x = float(in.Real("instanceOffsetX", 0));
    e->y = float(in.Real("instanceOffsetY", 0));
    e->xscale = float(in.Real("instanceScaleX", 1));
    e->yscale = float(in.Real("instanceScaleY", 1));
    e->imageSpeed = float(in.Real("instanceImageSpeed", 1));
    e->imageIndex = float(in.Real("instanceImageIndex", 1));
    e->colour = std::uint32_t(in.Int("instanceColour", 0));
    e->angle = float(in.Real("instanceAngle", 0));
    return e;
}

UILayerElement* ReadSequence(Item& in) {
    auto* e = new UILayerSequenceGraphic;
    e->order = in.Int("elementOrder", 0);
    RValue* index;
    if (!in.Required("sequenceIndex", index)) return e;
    e->sequence = Arg_GetRefIndex(index, 0, REFTYPE_SEQUENCE, Sequence_Capacity(), nullptr, false, false);
    e->x = float(in.Real("sequenceOffsetX", 0));
    e->y = float(in.Real("sequenceOffsetY", 0));
    e->xscale = float(in.Real("sequenceScaleX", 1));
    e->yscale = float(in.Real("sequenceScaleY", 1));
    e->colour = std::uint32_t(in.Int("sequenceColour", 0));
    e->imageSpeed = float(in.Real("sequenceImageSpeed", 1));
    e->speedType = in.Int("sequenceSpeedType", 0);
    e->headPosition = float(in.Real("sequenceHeadPosition", 0));
    e->angle = float(in.Real("sequenceAngle", 0));
    in.Accept("elementId");
    return e;
}

UILayerElement* ReadSprite(Item& in) {
    auto* e = new UILayerSpriteGraphic;
    e->order = in.Int("elementOrder", 0);
    RValue* index;
    if (!in.Required("spriteIndex", index)) return e;
    e->sprite = Arg_GetRefIndex(index, 0, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false);
    e->x = float(in.Real("spriteOffsetX", 0));
    e->y = float(in.Real("spriteOffsetY", 0));
    e->xscale = float(in.Real("spriteScaleX", 1));
    e->yscale = float(in.Real("spriteScaleY", 1));
    // The top byte of a colour is its alpha and the low three bytes are the blend. The default of
    // -1 becomes 0xFFFFFFFF, which gives a blend of 0xFFFFFF and an alpha of 255 / 255 = 1: a
    // sprite drawn untinted and opaque.
    e->colour = std::uint32_t(in.Int("spriteColour", -1));
    e->imageSpeed = float(in.Real("spriteImageSpeed", 1));
    e->speedType = in.Int("spriteSpeedType", 0);
    e->imageIndex = float(in.Real("spriteImageIndex", 0));
    e->angle = float(in.Real("spriteAngle", 0));
    in.Accept("elementId");
    return e;
}

UILayerElement* ReadText(Item& in) {
    auto* e = new UILayerTextItem;
    e->order = in.Int("elementOrder", 0);
    RValue* font;
    if (!in.Required("textFontIndex", font)) return e;
    e->font = Arg_GetRefIndexValidated(font, 0, REFTYPE_FONT, &FontValid, false, false);
    e->x = float(in.Real("textOffsetX", 0));
    e->y = float(in.Real("textOffsetY", 0));
    e->xscale = float(in.Real("textScaleX", 1));
    e->yscale = float(in.Real("textScaleY", 1));
    e->angle = float(in.Real("textAngle", 0));
    e->colour = std::uint32_t(in.Int("textColour", 0));
    e->originX = float(in.Real("textOriginX", 0));
    e->originY = float(in.Real("textOriginY", 0));
    e->origin = in.Int("textOrigin", 0);
    RValue* text;
    // A second required key, met after many fields are already set. Stopping here still leaves an
    // element that the caller has to delete.
    if (!in.Required("textText", text)) return e;
    const char* t = Arg_GetString(text, 0);
    // A null string becomes an empty text, because building a std::string from null is not
    // allowed.
    e->text = t ? t : "";
    e->alignment = std::uint32_t(in.Int("textAlignment", 0));
    e->charSpacing = float(in.Real("textCharacterSpacing", 0));
    e->lineSpacing = float(in.Real("textLineSpacing", 0));
    e->paragraphSpacing = float(in.Real("textParagraphSpacing", 0));
    e->frameWidth = float(in.Real("textFrameWidth", 0));
    e->frameHeight = float(in.Real("textFrameHeight", 0));
    e->wrap = in.Bool("textWrap", false);
    // Any non-zero number counts as true. The writer stores this member as a bool, which reads
    // back as 0 or 1.
    e->wrapMode = in.Int("textWrapMode", 0) != 0;
    in.Accept("elementId");
    return e;
}

// ---- Writing.
std::int64_t RefCode(std::uint32_t type, std::int32_t index) {
    // The type fills the upper 32 bits and the index the lower 32. The index goes through uint32
    // first: -1 becomes 0x00000000FFFFFFFF, whereas widening it with its sign would set all the
    // upper bits and wipe out the type.
    return std::int64_t(std::uint64_t(type) << 32 | std::uint32_t(index));
}

// Uses the same seven names as ReadFlex. A name changed here alone would come back as an unknown
// property, and its value would be lost to the default.
void WriteFlex(const ElementFlexProperties& flex, ZDObjectBase* s) {
    s->SetMemberBool("flexVisible", flex.visible, 0);
    // An anchor outside the table (only from a damaged data file) is written as the top left.
    s->SetMemberString("flexAnchor", kOriginNames[flex.anchor >= 0 && flex.anchor < 10 ? flex.anchor : 0], 0);
    s->SetMemberBool("flexStretchWidth", flex.stretchWidth, 0);
    s->SetMemberBool("flexStretchHeight", flex.stretchHeight, 0);
    s->SetMemberBool("flexTileHorizontal", flex.tileHorizontal, 0);
    s->SetMemberBool("flexTileVertical", flex.tileVertical, 0);
    s->SetMemberBool("flexStretchKeepAspect", flex.keepAspect, 0);
}

// Expects a non-null element and an out that holds nothing needing release. An element of none of
// the four kinds leaves an empty struct. Writing an instance can run its pre-create code, so this
// is not a plain read.
void WriteElement(const UILayerElement* element, RValue& out) {
    RValue_InitNewStruct(&out);
    Struct_InitPlain(&out, nullptr, nullptr, 0);
    ZDObjectBase* s = out.pObject;
    // The new struct is reachable only from a local value while its members are set, and setting
    // them may allocate. The root keeps it from being collected until the matching pop at the end.
    GC_PushLocalRoot(s);
    // Goes through int32 because the readers take colours as int32: 0xFFFFFFFF is written as -1
    // and reads back as the same bits, while 4294967295 would not fit.
    const double colour = double(std::int32_t(element->colour));
    if (auto* e = dynamic_cast<const UILayerInstance*>(element)) {
        s->SetMemberString("type", "Instance", 0);
        WriteFlex(e->flex, s);
        s->SetMemberReal("elementOrder", e->order, 0);
        s->SetMemberRef("instanceObjectIndex", RefCode(REFTYPE_OBJECT, e->object), 0);
        RValue vars;
        vars.InitUndefined();
        RValue_InitNewStruct(&vars);
        Struct_InitPlain(&vars, nullptr, nullptr, 0);
        // Variables given with the element come first, and the pre-create code is then not run.
        // With neither, an empty struct is written.
        if (e->variables) {
            vars.pObject->CopyMembersFrom(e->variables, false);
        } else if (CCode* code = Code_Get(e->preCreateCode)) {
            // The variables the pre-create code sets become the struct's members.
            GC_PushLocalRoot(vars.pObject);
            // The struct plays both self and other, so what the code assigns to self lands in it
            // and no real instance is made.
            auto* self = reinterpret_cast<CInstance*>(vars.pObject);
            RValue ignored;
            ignored.InitUndefined();
            Code_RunReportingError(self, self, code, &ignored, 0);
            ignored.Release();
            // Pops only the root of vars; the one for the outer struct is still needed. Each push
            // here has exactly one pop, in reverse order.
            GC_PopLocalRoots(1);
        }
        s->SetMemberValue("instanceVariables", &vars, 0);
        // Drops the local hold only after the outer struct has the variables as a member.
        vars.Release();
        s->SetMemberReal("instanceOffsetX", e->x, 0);
        s->SetMemberReal("instanceOffsetY", e->y, 0);
        s->SetMemberReal("instanceScaleX", e->xscale, 0);
        s->SetMemberReal("instanceScaleY", e->yscale, 0);
        s->SetMemberReal("instanceImageSpeed", e->imageSpeed, 0);
        s->SetMemberReal("instanceImageIndex", e->imageIndex, 0);
        s->SetMemberReal("instanceColour", colour, 0);
        s->SetMemberReal("instanceAngle", e->angle, 0);
        s->SetMemberRef("instanceId", RefCode(REFTYPE_INSTANCE, e->runtimeId), 0);
        s->SetMemberReal("elementId", e->elementId, 0);
    } else if (auto* q = dynamic_cast<const UILayerSequenceGraphic*>(element)) {
        s->SetMemberString("type", "Sequence", 0);
        s->SetMemberReal("elementId", q->elementId, 0);
        WriteFlex(q->flex, s);
        s->SetMemberReal("elementOrder", q->order, 0);
        s->SetMemberRef("sequenceIndex", RefCode(REFTYPE_SEQUENCE, q->sequence), 0);
        s->SetMemberReal("sequenceOffsetX", q->x, 0);
        s->SetMemberReal("sequenceOffsetY", q->y, 0);
        s->SetMemberReal("sequenceScaleX", q->xscale, 0);
        s->SetMemberReal("sequenceScaleY", q->yscale, 0);
        s->SetMemberReal("sequenceColour", colour, 0);
        s->SetMemberReal("sequenceImageSpeed", q->imageSpeed, 0);
        s->SetMemberReal("sequenceSpeedType", q->speedType, 0);
        s->SetMemberReal("sequenceHeadPosition", q->headPosition, 0);
        s->SetMemberReal("sequenceAngle", q->angle, 0);
    } else if (auto* p = dynamic_cast<const UILayerSpriteGraphic*>(element)) {
        s->SetMemberString("type", "Sprite", 0);
        WriteFlex(p->flex, s);
        s->SetMemberReal("elementOrder", p->order, 0);
        s->SetMemberRef("spriteIndex", RefCode(REFTYPE_SPRITE, p->sprite), 0);
        s->SetMemberReal("spriteOffsetX", p->x, 0);
        s->SetMemberReal("spriteOffsetY", p->y, 0);
        s->SetMemberReal("spriteScaleX", p->xscale, 0);
        s->SetMemberReal("spriteScaleY", p->yscale, 0);
        s->SetMemberReal("spriteColour", colour, 0);
        s->SetMemberReal("spriteImageSpeed", p->imageSpeed, 0);
        s->SetMemberReal("spriteSpeedType", p->speedType, 0);
        s->SetMemberReal("spriteImageIndex", p->imageIndex, 0);
        s->SetMemberReal("spriteAngle", p->angle, 0);
        s->SetMemberReal("elementId", p->elementId, 0);
    } else if (auto* t = dynamic_cast<const UILayerTextItem*>(element)) {
        s->SetMemberString("type", "Text", 0);
        s->SetMemberReal("elementId", t->elementId, 0);
        s->SetMemberReal("elementOrder", t->order, 0);
        WriteFlex(t->flex, s);
        s->SetMemberRef("textFontIndex", RefCode(REFTYPE_FONT, t->font), 0);
        s->SetMemberReal("textOffsetX", t->x, 0);
        s->SetMemberReal("textOffsetY", t->y, 0);
        s->SetMemberReal("textScaleX", t->xscale, 0);
        s->SetMemberReal("textScaleY", t->yscale, 0);
        s->SetMemberReal("textAngle", t->angle, 0);
        s->SetMemberReal("textColour", colour, 0);
        s->SetMemberReal("textOriginX", t->originX, 0);
        s->SetMemberReal("textOriginY", t->originY, 0);
        s->SetMemberReal("textOrigin", t->origin, 0);
        s->SetMemberString("textText", t->text.c_str(), 0);
        s->SetMemberReal("textAlignment", t->alignment, 0);
        s->SetMemberReal("textCharacterSpacing", t->charSpacing, 0);
        s->SetMemberReal("textLineSpacing", t->lineSpacing, 0);
        s->SetMemberReal("textParagraphSpacing", t->paragraphSpacing, 0);
        s->SetMemberReal("textFrameWidth", t->frameWidth, 0);
        s->SetMemberReal("textFrameHeight", t->frameHeight, 0);
        s->SetMemberBool("textWrap", t->wrap, 0);
        // Stored as a bool to match the reader, which keeps only whether the value is non-zero.
        s->SetMemberBool("textWrapMode", t->wrapMode != 0, 0);
    }
    GC_PopLocalRoots(1);
}

} // namespace
} // namespace flex_elements

// Returns false only when a required key is missing or an anchor name is invalid. Having no
// container, or a value that is not an array, counts as nothing to read and gives true. Elements
// are appended to those already in the container, and the ones added before a failure stay there.
bool UILayer_ReadElementsFromStruct(UILayerContainer* container, const RValue& array) {
    if (!container || array.Kind() != VALUE_ARRAY) return true;
    ArrayPayload* items = array.pArray;
    for (int i = 0; i < ArrayPayload::Length(items); ++i) {
        const RValue& v = items->items[i];
        // Only structs describe elements; anything else in the array is passed over.
        if (v.Kind() != VALUE_OBJECT || !v.pObject) continue;
        flex_elements::Item in(v.pObject);
        RValue* type;
        if (!in.Required("type", type)) return false;
        // A null string becomes an empty kind, which matches none of the four and is reported
        // below as an unknown type.
        const std::string kind = Arg_GetString(type, 0) ? Arg_GetString(type, 0) : "";
        ElementFlexProperties flex;
        UILayerElement* e = nullptr;
        const bool known = kind == "Instance" || kind == "Sequence" || kind == "Sprite" || kind == "Text";
        if (known) {
            flex_elements::ReadFlex(in, flex);
            if (in.stopped) return false;
            e = kind == "Instance"   ? flex_elements::ReadInstance(in)
                : kind == "Sequence" ? flex_elements::ReadSequence(in)
                : kind == "Sprite"   ? flex_elements::ReadSprite(in)
                                     : flex_elements::ReadText(in);
            if (in.stopped) {
                // The container does not have the element yet, so it must be freed here.
                delete e;
                return false;
            }
            // The flex values were read before the element existed and are copied in now.
            e->flex = flex;
            // From here the container owns the element.
            container->elements.emplace_back(e);
        } else {
            // An unknown type does not stop the read. ReportUnknown then also names the struct's
            // other members, as only "type" was taken, and the loop goes on to the next item.
            Error_Report("Unknown layer element type '%s' in flexpanel element data", kind.c_str());
        }
        in.ReportUnknown();
    }
    return true;
}

void UILayerContainer_ElementsToArray(const UILayerContainer* container, RValue& out) {
    // The old value is released first, so out must be initialised when passed in. A null container
    // still yields an empty array.
    out.Release();
    out.InitUndefined();
    Array_NewValue(out);
    if (!container) return;
    // Writing each element allocates and may run script code, so the array is rooted through its
    // holder object for the whole loop.
    GC_PushLocalRoot(out.pArray->HolderObject());
    int i = 0;
    for (const auto& e : container->elements) {
        RValue s;
        s.InitUndefined();
        flex_elements::WriteElement(e.get(), s);
        Array_StoreElement(out, s, nullptr, i++);
        // The array has the struct by now, so the local hold is given up before the next round
        // makes a new one.
        s.Release();
    }
    GC_PopLocalRoots(1);
}
