// The print preview: the last capture, turned grey by the print filter and scaled to the size its
// window gives it, on white. Without a capture (a first print from the month view) it is white.
#include "app/onboarding/Onboarding.h"

#include <algorithm>
#include <cmath>

using namespace app;
namespace ob = app::onboarding;

namespace preview {
bool SurfaceExists(const qf::Ctx& c, const V& surface) {
    return Is(ob::bi::surface_exists(c, surface));
}
void FreeField(const qf::Ctx& c, const qf::Var& field) {
    if (SurfaceExists(c, M(c, field))) ob::bi::surface_free(c, M(c, field));
    M(c, field) = -1;
}
// The capture's source surfaces: the captured pixels and a surface of the same size for the
// filtered copy; 1 x 1 and white while no usable capture exists.
void MakeSources(const qf::Ctx& c) {
    double w = 0, h = 0;
    const V buffer = ob::CaptureBuffer(c, w, h);
    const bool usable = buffer.kind() != VALUE_UNDEFINED;
    if (!usable) w = h = 1;
    M(c, ob::v::print_surface) = ob::bi::surface_create(c, w, h);
    M(c, ob::v::print_surface_modified) = ob::bi::surface_create(c, w, h);
    if (usable) {
        bi::buffer_set_surface(c, buffer, M(c, ob::v::print_surface), 0);
    } else {
        ob::bi::surface_set_target(c, M(c, ob::v::print_surface));
        ob::bi::draw_clear(c, 16777215);
        ob::bi::surface_reset_target(c);
    }
}
// The filtered image drawn at w x h. In one stretch an image made smaller keeps only the pixels
// that a sample lands on, so a line one pixel wide (the month grid's) can fall between two samples
// and vanish. Made smaller, each pixel of the preview also takes n x n samples spread evenly over
// the part of the image it stands for, n at least the scale, so that every pixel of the image is
// sampled: each is blended in at the weight that keeps the running mean, the first draw's alpha
// kept.
void DrawScaled(const qf::Ctx& c, const V& source, double w, double h) {
    constexpr int kMostSamples = 8;
    ob::bi::draw_surface_stretched(c, source, 0, 0, w, h);
    const double sw = Num(ob::bi::surface_get_width(c, source)), sh = Num(ob::bi::surface_get_height(c, source));
    const int nx = std::clamp(static_cast<int>(std::ceil(sw / w)), 1, kMostSamples);
    const int ny = std::clamp(static_cast<int>(std::ceil(sh / h)), 1, kMostSamples);
    if (nx == 1 && ny == 1) return;
    ob::bi::gpu_set_colorwriteenable(c, true, true, true, false);
    int drawn = 1;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double ox = (i + 0.5) / nx - 0.5, oy = (j + 0.5) / ny - 0.5;
            ++drawn;
            ob::bi::draw_surface_ext(c, source, ox, oy, w / sw, h / sh, 0, 16777215, 1.0 / drawn);
        }
    ob::bi::gpu_set_colorwriteenable(c, true, true, true, true);
}
} // namespace preview

QF_EVENT(ob_print, Create, 0) {
    qf::Event s(__func__, self, other);
    SetOf(V(ob_window), ob::v::resizable, true);
    M(s, v::w) = 1;
    M(s, v::h) = 1;
    preview::MakeSources(s);
    M(s, v::surface) = -1;
    M(s, v::update) = true;
}

QF_EVENT(ob_print, Destroy, 0) {
    qf::Event s(__func__, self, other);
    preview::FreeField(s, v::surface);
    preview::FreeField(s, ob::v::print_surface);
    preview::FreeField(s, ob::v::print_surface_modified);
    // The capture was kept for this preview alone: a later print takes a new one.
    ob::ClearCapture(s);
}

// Draw End: the filtered and scaled images are rendered again only when the size changed or a
// surface was lost (a device reset); otherwise the kept one is drawn.
QF_EVENT(ob_print, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (!preview::SurfaceExists(s, M(s, ob::v::print_surface)) ||
        !preview::SurfaceExists(s, M(s, ob::v::print_surface_modified))) {
        preview::FreeField(s, ob::v::print_surface);
        preview::FreeField(s, ob::v::print_surface_modified);
        preview::MakeSources(s);
        M(s, v::update) = true;
    }
    const double w = std::floor(Num(M(s, v::w))), h = std::floor(Num(M(s, v::h)));
    if (!(w >= 1 && h >= 1)) return; // a window shrunk to nothing shows nothing
    const V surface = M(s, v::surface);
    if (preview::SurfaceExists(s, surface) &&
        (Num(ob::bi::surface_get_width(s, surface)) != w || Num(ob::bi::surface_get_height(s, surface)) != h))
        preview::FreeField(s, v::surface);
    if (!preview::SurfaceExists(s, M(s, v::surface))) {
        M(s, v::surface) = ob::bi::surface_create(s, w, h);
        M(s, v::update) = true;
    }
    if (Is(M(s, v::update))) {
        ob::bi::surface_set_target(s, M(s, ob::v::print_surface_modified));
        ob::bi::draw_clear(s, 16777215);
        // The filter by its name: a data file without it shows the capture in its own colours.
        // The index comes back as a shader reference, or -1 when there is none: a reference is
        // no number, so it cannot be told by comparing it with 0.
        const V filter = ob::bi::asset_get_index(s, ob::kShaderPrintFilter);
        const bool grey = filter.kind() == VALUE_REF || Num(filter) >= 0;
        if (grey) ob::bi::shader_set(s, filter);
        ob::bi::draw_surface(s, M(s, ob::v::print_surface), 0, 0);
        if (grey) ob::bi::shader_reset(s);
        ob::bi::surface_reset_target(s);
        ob::bi::surface_set_target(s, M(s, v::surface));
        ob::bi::draw_clear(s, 16777215);
        preview::DrawScaled(s, M(s, ob::v::print_surface_modified), w, h);
        ob::bi::surface_reset_target(s);
        M(s, v::update) = false;
    }
    ob::bi::draw_surface(s, M(s, v::surface), M(s, v::x), M(s, v::y));
}
