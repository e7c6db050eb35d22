// The push button: a centred label on a filled face, or a sprite stretched over it, rendered into
// a surface of its own at every Draw whose face differs from the one the surface holds (so the
// hover stays current) and copied into the room or into its owner's surface. A click sets
// `pressed`; the owner polls and clears it.
#include "app/ui/Widget.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

using namespace app;

namespace {
// What a face is rendered from. A face rendered from the same values into the same surface,
// untouched since, is the picture the surface already holds, so the render (and its switch of the
// drawing target, which makes the device finish the frame so far) is skipped. The drawing colour
// is then left as the render would leave it. A sprite face is the same while its sprite, the frame
// it shows (of the instance's image_index, which moves on every step), the hover colour and the
// runtime's count of sprite edits stay (any sprite made, replaced, merged, deleted or given new
// pixels counts as an edit). A label's face kept still leaves the main font and left and top
// alignment behind, as its render does.
// The label's colour (sc_text_color) is made from the colour, the primary colours and the dark
// mode: the face keeps those, and the colour it was rendered with, so that an unchanged face
// does not run the script again at every Draw.
struct Face {
    // Surfaces and fonts are handles, read by their numbers.
    int surface = -1, font = -1;
    double w = 0, h = 0, background = 0, primary = 0, inverse = 0, color = 0, alpha = 0, highlight = 0, outline = 0;
    double textColour = 0; // as rendered; not compared
    bool hovered = false, dark = false;
    std::string text;
    // Sprite faces only (0 and false for labels).
    bool image = false;
    double sprite = 0, over = 0;
    int frame = 0, spriteKind = 0;
    std::uint64_t spriteEdits = 0;
};
// The same face but for the text, which is compared apart (without a copy).
bool SameValues(const Face& a, const Face& b) {
    return a.surface == b.surface && a.w == b.w && a.h == b.h && a.background == b.background &&
           a.primary == b.primary && a.inverse == b.inverse && a.dark == b.dark && a.color == b.color &&
           a.alpha == b.alpha && a.highlight == b.highlight && a.outline == b.outline && a.font == b.font &&
           a.hovered == b.hovered && a.image == b.image && a.sprite == b.sprite && a.spriteKind == b.spriteKind &&
           a.frame == b.frame && a.over == b.over && a.spriteEdits == b.spriteEdits;
}
std::unordered_map<int, Face>& Faces() {
    static std::unordered_map<int, Face> faces;
    return faces;
}
int InstanceId(const qf::Ctx& c) {
    return M(c, v::id).get().i32();
}
// QF_BUTTON_SPRITE_FACES_EVERY_DRAW set: sprite faces are rendered at every Draw, as before they
// were kept (to measure what keeping them saves).
bool SpriteFacesEveryDraw() {
    static const bool every = std::getenv("QF_BUTTON_SPRITE_FACES_EVERY_DRAW") != nullptr;
    return every;
}

// Hover, and room 8's extra rule that the pointer be inside the owner as well; w and h are the
// button's own, read once by its Draw.
bool Pointed(const qf::Ctx& c, const V& w, const V& h) {
    return PointerOver(c, M(c, v::x), w, M(c, v::y), h) && (CurrentRoom(c) != V(RoomCourse) || MouseInSurface(c));
}
// Whether the button is one of the open dialog's own (drawn into its surface).
bool OfOpenDialog(const qf::Ctx& c) {
    const V owner = M(c, v::draw_to_surface);
    if (Exists(c, ob_window_statement)) return owner == Of(V(ob_window_statement), v::id);
    if (Exists(c, ob_window_question)) return owner == Of(V(ob_window_question), v::id);
    return false;
}
// Renders the face into the button's own surface: the clear, then the sprite with its hover
// rectangle or the filled label, then the outline. With `kept` the face is kept as rendered.
void Render(const qf::Ctx& s, Face& face, bool kept, bool hovered) {
    const V w = M(s, v::w), h = M(s, v::h), color = M(s, v::color), alpha = M(s, v::alpha);
    const V background = M(s, v::color_background), outline = M(s, v::outline);
    const V primary = G(v::primary), highlight = G(v::alpha_highlight);
    bi::surface_set_target(s, M(s, v::surface));
    bi::draw_clear(s, OrPrimary(background));
    if (Is(M(s, v::image))) {
        bi::draw_sprite_stretched_ext(s, M(s, v::sprite), -1, 0, 0, w, h, color, 1);
        if (hovered) {
            const V over = M(s, v::highlight_color);
            bi::draw_set_colour(s, over == V(-1) ? color : over);
            bi::draw_set_alpha(s, highlight);
            bi::draw_rectangle(s, 0, 0, w, h, false);
            bi::draw_set_alpha(s, 1);
        }
    } else {
        const V base = background == V(-1) ? color : background;
        V fill;
        if (!hovered)
            fill = bi::merge_colour(s, primary, color, alpha);
        else if (color == primary)
            fill = bi::merge_colour(s, base, primary, alpha - V(2) * highlight);
        else
            fill = bi::merge_colour(s, base, primary, V(3) * highlight);
        bi::draw_set_colour(s, fill);
        bi::draw_set_alpha(s, 1);
        bi::draw_rectangle(s, 0, 0, w, h, false);
        bi::draw_set_halign(s, 1);
        bi::draw_set_valign(s, 1);
        const V ink = qf::CallScript(s, &qfl_Script_sc_text_color, color);
        face.textColour = Num(ink);
        bi::draw_set_colour(s, ink);
        bi::draw_set_font(s, M(s, v::font));
        bi::draw_text(s, bi::floor(s, w / V(2)), bi::floor(s, h / V(2)), M(s, v::text));
        bi::draw_set_font(s, G(v::font_main));
        bi::draw_set_halign(s, 0);
        bi::draw_set_valign(s, 0);
    }
    if (outline != V(-1)) {
        bi::draw_set_colour(s, outline);
        bi::draw_rectangle(s, 1, 1, w - V(2), h - V(2), true);
    }
    bi::surface_reset_target(s);
    ++ButtonFaceRenders();
    if (kept) {
        if (!face.image) face.text = M(s, v::text).get().text();
        Faces()[InstanceId(s)] = std::move(face);
    } else {
        Faces().erase(InstanceId(s));
    }
}
} // namespace

std::uint64_t& app::ButtonFaceRenders() {
    static std::uint64_t renders = 0;
    return renders;
}

QF_EVENT(ob_button, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = G(v::default_button_width);
    M(s, v::h) = G(v::event_height_max) * V(2);
    M(s, v::text) = "";
    M(s, v::pressed) = false;
    M(s, v::color) = 1;
    M(s, v::color_background) = -1;
    M(s, v::highlight_color) = -1;
    M(s, v::outline) = -1;
    M(s, v::alpha) = 1;
    M(s, v::disabled) = false;
    M(s, v::image) = false;
    M(s, v::sprite) = -1;
    M(s, v::update) = true;
    M(s, v::surface) = -1;
    M(s, v::draw_to_surface) = -4;
    M(s, v::draw_to_surface_x) = 0;
    M(s, v::draw_to_surface_y) = 0;
    M(s, v::font) = G(v::font_button);
    M(s, v::draw_end) = false;
    M(s, v::version) = "";
}

QF_EVENT(ob_button, Destroy, 0) {
    qf::Event s(__func__, self, other);
    Faces().erase(InstanceId(s));
    FreeSurface(s);
}

// Click: released over the button, pressed over it too; a click on a button is never the first
// half of a double click.
QF_EVENT(ob_button, Other, 21) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::disabled))) return;
    if (!MouseOver(s)) return;
    if (CurrentRoom(s) == V(RoomCourse) && !MouseInSurface(s)) return;
    const V g(ob_gestures);
    if (!PointIn(Of(g, v::start_pos_x), Of(g, v::start_pos_y), M(s, v::x), M(s, v::y), M(s, v::w), M(s, v::h))) return;
    SetOf(g, v::time_down, bi::get_timer(s));
    SetOf(g, v::event, -1);
    M(s, v::pressed) = true;
}

QF_EVENT(ob_button, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::disabled))) return;
    // Each field is read once: an idle frame draws every button, and a read is a look-up.
    const V w = M(s, v::w), h = M(s, v::h);
    if (!Drawable(w, h)) return;
    // A surface made or resized now holds no face yet.
    const bool fresh = KeepSurface(s, w, h, false, true);
    const V surface = M(s, v::surface), color = M(s, v::color), alpha = M(s, v::alpha);
    // Whether the face may differ from the one last copied (an owner that counts its renders
    // keeps the copy while the face and the owner's picture stay).
    bool rendered = true;
    if (Is(M(s, v::update))) {
        const V background = M(s, v::color_background);
        const V primary = G(v::primary), highlight = G(v::alpha_highlight);
        const V outline = M(s, v::outline);
        const bool image = Is(M(s, v::image));
        const bool hovered =
            image ? Pointed(s, w, h) && !DialogOpen(s) : Pointed(s, w, h) && (OfOpenDialog(s) || !DialogOpen(s));
        const V text = M(s, v::text);
        // Labels that are not texts are rendered every time.
        const bool kept = image ? !SpriteFacesEveryDraw() : text.kind() == VALUE_STRING;
        Face face;
        bool unchanged = false;
        if (kept) {
            face = {surface.i32(),
                    M(s, v::font).get().i32(),
                    Num(w),
                    Num(h),
                    Num(background),
                    Num(primary),
                    Num(G(v::primary_inverse)),
                    Num(color),
                    Num(alpha),
                    Num(highlight),
                    Num(outline),
                    0,
                    hovered,
                    Is(G(v::dark_mode)),
                    {}};
            if (image) {
                face.image = true;
                // A sprite reference by its index, with its kind apart.
                const V sprite = M(s, v::sprite);
                face.spriteKind = sprite.kind();
                face.sprite = sprite.kind() == VALUE_REF ? sprite.real() : Num(sprite);
                face.frame = qf::SpriteFrameShown(face.sprite, Num(qf::BuiltinGet(s, v::image_index)));
                face.over = Num(M(s, v::highlight_color));
                face.spriteEdits = qf::SpriteEdits();
            }
            const auto found = Faces().find(InstanceId(s));
            unchanged = !fresh && found != Faces().end() && SameValues(found->second, face) &&
                        (image || found->second.text == text.text());
            if (unchanged) {
                // The font and alignment a label's render restores, for what draws after it.
                if (!image) {
                    bi::draw_set_font(s, G(v::font_main));
                    bi::draw_set_halign(s, 0);
                    bi::draw_set_valign(s, 0);
                }
                if (outline != V(-1))
                    bi::draw_set_colour(s, outline);
                else if (!image)
                    bi::draw_set_colour(s, V(found->second.textColour));
                else if (hovered)
                    bi::draw_set_colour(s, found->second.over == -1 ? color : V(found->second.over));
            }
        }
        if (!unchanged) Render(s, face, kept, hovered);
        rendered = !unchanged;
    }
    CopyPlace place;
    const CopyTarget target = BeginCopy(s, rendered, &place);
    if (target == CopyTarget::Nowhere) return;
    bi::draw_set_alpha(s, alpha);
    bi::draw_surface(s, surface, place.x, place.y);
    bi::draw_set_alpha(s, 1);
    EndCopy(s, target);
}

QF_EVENT(ob_button, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::draw_end))) DrawAtEnd(s);
}
