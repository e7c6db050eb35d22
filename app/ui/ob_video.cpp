// The video frame: the runner's video player's current frame stretched over a rectangle in the
// panel colour. It opens nothing itself and closes the player when it goes.
#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"

using namespace app;

QF_EVENT(ob_video, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 100;
    M(s, v::h) = 100;
}

QF_EVENT(ob_video, Destroy, 0) {
    qf::Event s(__func__, self, other);
    co::bi::video_close(s);
}

// The background always; the frame only for status 0 with a frame surface that exists. The
// runner answers [status, frame, second surface]; an answer that is no array or holds fewer than
// the first two counts as no video.
QF_EVENT(ob_video, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V result = co::bi::video_draw(s);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + w, y + h, false);
    if (!Is(bi::is_array(s, result)) || co::bi::array_length(s, result) < V(2)) return;
    const V status = At(result, 0), frame = At(result, 1);
    if (status != V(0) || !Is(te::bi::surface_exists(s, frame))) return;
    co::bi::draw_surface_stretched(s, frame, x, y, w, h);
}
