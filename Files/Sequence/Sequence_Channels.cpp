// Parameter track channels: each channel of a real, colour or audio-effect track becomes a
// polyline of (position, value) points built from the track's keys (and the curves they name),
// so that a look-up is a binary search. Rows are built when first asked for and again when the
// keys or a curve they read changed.
#include "Files/Code/Console.h"
#include "Files/Sequence/Sequence_Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

// Named, so that its helpers stay apart from the other files of a unity batch.
namespace sequence_channels {

// The key data a channel reads: the key's entry for that channel, else its first entry when that
// one carries a curve.
const SequenceKeyChannel* ChannelData(const SequenceKeyframe& key, int channel) {
    // An exact channel match wins wherever it stands in the key, so the fallback below is tried
    // only after the whole list.
    for (const SequenceKeyChannel& c : key.channels)
        if (c.channel == channel) return &c;
    if (!key.channels.empty()) {
        const SequenceKeyChannel& first = key.channels.front();
        // Lets one curve entry serve several channels: asked for channel 2, a key whose only entry
        // is a curve for channel 0 still returns that entry, and BuildChannel then picks the
        // channel within the curve. A plain first value isn't shared, so the key adds no point.
        if (first.curve || first.curveIndex != -1) return &first;
    }
    return nullptr;
}

// A directly attached curve takes precedence over the index. The result can be null when the index
// finds nothing, so callers must test it.
CAnimCurve* KeyCurve(const SequenceKeyChannel& d) {
    return d.curve ? d.curve : AnimCurveList_Get(d.curveIndex);
}

// Places the curve's samples on the track: x becomes offset + xScale * x and y is multiplied by
// yScale. For a key at 10 with span 20, a sample at x 0.5 lands at 30 - 10 = 20. The channel index
// must already be in range; a null channel adds nothing.
void AppendCurve(CAnimCurve* curve, int curveChannel, std::vector<CurveSample>& row, float offset, float xScale,
                 float yScale) {
    CAnimCurveChannel* ch = curve->channels[std::size_t(curveChannel)];
    if (!ch) return;
    // Samples are brought up to date before they are copied; the row would otherwise be built from
    // old points.
    if (AnimCurveChannel_NeedsRebuild(ch)) AnimCurveChannel_BuildSamples(ch);
    for (const CurveSample& s : ch->samples) row.push_back({xScale * s.x + offset, yScale * s.y});
}

// Rebuilds one channel's row from scratch, going through the keys in order. PointAtOrBefore needs
// ascending positions, so the keys have to be in order of start. The channel must not be negative,
// which Row ensures.
void BuildChannel(CSequenceBaseTrack* track, int c, float length) {
    if (std::size_t(c) >= track->rows.size()) track->rows.resize(std::size_t(c) + 1);
    CSequenceBaseTrack::ChannelRow& row = track->rows[std::size_t(c)];
    // Set even if no key yields a point, so an empty row isn't built again on each look-up. The
    // reference is taken after the resize, which could have moved the rows.
    row.built = true;
    row.points.clear();
    const bool colour = track->type == kTrackColour;
    const float end = length + 1; // where a stretched last key ends
    const std::vector<SequenceKeyframe>& keys = track->keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const SequenceKeyframe& key = keys[k];
        const SequenceKeyChannel* d = ChannelData(key, c);
        if (!d) continue;
        const bool last = k + 1 == keys.size();
        const float next = last ? 0 : keys[k + 1].start;
        // A plain value becomes one point at the key's start and, when it lasts longer than 1, a
        // second with the same value at its end, so that interpolation holds it flat over the key.
        if (!d->curve && d->curveIndex == -1) {
            float v = d->value;
            if (colour) {
                static constexpr int kShift[4] = {24, 0, 8, 16}; // alpha, red, green, blue
                // For 0x80FF0000, channel 0 gives 128/255, about 0.5, channel 3 gives 1, and
                // channels 1 and 2 give 0. Channels past 3 give 0.
                v = c >= 0 && c < 4 ? float((d->colour >> kShift[c]) & 0xFF) / 255.0f : 0.0f;
            }
            row.points.push_back({key.start, v});
            // A key at 10 with length 5 ends at 15, or at 14 on a colour track. A stretched one
            // runs to the next key instead: with that at 30, the hold ends at 30, or at 29 for
            // colour, which leaves one unit to blend in.
            if (!key.stretch && key.length > 1)
                row.points.push_back({key.start + key.length - (colour ? 1.0f : 0.0f), v});
            else if (key.stretch && last && end - key.start > 1)
                row.points.push_back({end, v});
            else if (key.stretch && !last && next > key.start + 1)
                row.points.push_back({next - (colour ? 1.0f : 0.0f), v});
            continue;
        }
        // The span is the factor that widens the curve's x. A stretched key replaces it by the
        // distance to the next key or, for the last one, to end; if the next key doesn't start
        // later, the key's own length stands.
        float span = std::trunc(key.length);
        if (key.stretch) {
            if (last) {
                if (!(end > 0)) continue;
                span = std::trunc(end - key.start);
            } else if (next > key.start) {
                span = std::trunc(next - key.start);
            }
        }
        CAnimCurve* curve = KeyCurve(*d);
        if (!curve) {
            g_OutputConsole->Output("Could not find anim curve.\n");
            continue;
        }
        if (curve->channels.empty()) continue;
        // Channels beyond the curve's last one use that last one, so a curve with a single channel
        // drives all channels of a colour track.
        const int curveChannel = int(curve->channels.size()) > c ? c : int(curve->channels.size()) - 1;
        // Colour curves are scaled by 1/255 to match the 0 to 1 range of plain colour values,
        // since ParameterTrack_EvaluateColour multiplies both by 255 again.
        AppendCurve(curve, curveChannel, row.points, key.start, span, colour ? 1.0f / 255.0f : 1.0f);
    }
}

// The rows are dropped when a curve the keys read changed after they were built; the curves are
// asked at most once per change generation.
void CheckCurves(CSequenceBaseTrack* track) {
    // The keys must be synced before the loop below walks them.
    Track_SyncKeysFromStore(track);
    const std::int32_t now = SequenceChangeGeneration_Current();
    if (track->rowsChecked == now) return;
    // Noted before the search, so further look-ups in the same generation skip it whether or not a
    // changed curve turns up.
    track->rowsChecked = now;
    for (const SequenceKeyframe& key : track->keys)
        for (const SequenceKeyChannel& d : key.channels)
            if (CAnimCurve* curve = (d.curve || d.curveIndex != -1) ? KeyCurve(d) : nullptr)
                if (curve->ChangedSince(track->rowsStamp)) {
                    // Clears the rows of all channels, as they share one stamp; each is built
                    // again when next asked for. One changed curve is enough, so the search stops.
                    track->rows.clear();
                    return;
                }
}

// CheckCurves comes first because it may drop the very row wanted here. The length matters only
// when the row is built. The pointer leads into the track's own rows, so use it before asking for
// another channel, which may resize them.
const std::vector<CurveSample>* Row(CSequenceBaseTrack* track, int c, float length) {
    if (c < 0) return nullptr;
    CheckCurves(track);
    if (std::size_t(c) >= track->rows.size() || !track->rows[std::size_t(c)].built) {
        BuildChannel(track, c, length);
        track->rowsStamp = SequenceChangeGeneration_Current() - 1;
    }
    return &track->rows[std::size_t(c)].points;
}

bool HasKeys(const CSequenceBaseTrack* track) {
    // Syncing may change the track's cached keys, hence the const_cast, and it has to precede the
    // empty test. A disabled track counts as having no keys.
    if (track) Track_SyncKeysFromStore(const_cast<CSequenceBaseTrack*>(track));
    return track && !(track->tags & kTrackTagDisabled) && !track->keys.empty();
}

// The last point not after head by binary search (0 when head is before every point).
std::size_t PointAtOrBefore(const std::vector<CurveSample>& p, float head) {
    // Narrows [lo, hi) until mid meets lo. For positions 0, 10, 20 and head 12, lo moves to 1, hi
    // to 2, and the answer is 1. Of points sharing a position the last is chosen, so a new key
    // wins over the held end of the one before. Callers must rule out an empty row.
    std::size_t lo = 0, hi = p.size(), mid = p.size() / 2;
    while (mid != lo) {
        if (!(p[mid].x > head))
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}

} // namespace sequence_channels

const CSequenceBaseTrack* Track_LinkedOrigin(const CSequenceBaseTrack* track) {
    using namespace sequence_channels;
    // The limit of 64 hops ends the walk even if links form a loop. A track without a link is
    // returned as it is.
    for (int hops = 0; hops < 64 && Track_GetLinkedTrack(track); ++hops) track = Track_GetLinkedTrack(track);
    return track;
}

// Outside the row the nearest end value holds; inside, the value is stepped or blended. False
// means there is no value and out is left untouched.
bool ParameterTrack_EvaluateChannel(CSequenceBaseTrack* track, int channel, float head, float length, float* out) {
    using namespace sequence_channels;
    if (!track || !out) return false;
    const std::vector<CurveSample>* row = Row(track, channel, length);
    if (!row || row->empty()) return false;
    const std::vector<CurveSample>& p = *row;
    const std::size_t n = p.size();
    if (p.front().x > head) {
        *out = p.front().y;
        return true;
    }
    if (head > p.back().x) {
        *out = p.back().y;
        return true;
    }
    const std::size_t mid = PointAtOrBefore(p, head);
    // Interpolation 0 holds the earlier point's value. Otherwise points (0, 10) and (10, 20) at
    // head 4 give f = 0.4 and 0.6 * 10 + 0.4 * 20 = 14. A head exactly on the last point has no
    // successor and takes that point's value.
    if (track->interpolation != 0 && mid + 1 < n) {
        const CurveSample &a = p[mid], &b = p[mid + 1];
        const float w = b.x - a.x;
        // Two points at the same position would divide by zero; the first one's value is used
        // instead.
        const float f = w > 0 ? (head - a.x) / w : 0;
        *out = (1 - f) * a.y + f * b.y;
    } else {
        *out = p[mid].y;
    }
    return true;
}

// Differs from ParameterTrack_EvaluateChannel before the first point, where defaultValue comes
// into play instead of the first value being held. After the last point both hold the last value.
bool AudioEffectTrack_EvaluateChannel(CSequenceBaseTrack* track, int channel, float head, float length,
                                      double defaultValue, bool whole, float* out) {
    using namespace sequence_channels;
    if (!HasKeys(track) || !out) return false;
    const std::vector<CurveSample>* row = Row(track, channel, length);
    if (!row || row->empty()) return false;
    const std::vector<CurveSample>& p = *row;
    if (head > p.back().x) {
        *out = p.back().y;
        return true;
    }
    const std::size_t mid = PointAtOrBefore(p, head);
    const bool before = p.front().x > head;
    // With no interpolation, or no point after mid, the default applies up to the first point. A
    // row with a single point therefore jumps from the default to its value without a ramp.
    if (track->interpolation == 0 || mid + 1 >= p.size()) {
        *out = before ? float(defaultValue) : p[mid].y;
        return true;
    }
    // Before the first point the value runs from the default at 0 up to that point.
    const CurveSample a = before ? CurveSample{0, float(defaultValue)} : p[mid];
    // With default 2 and a first point (10, 6), head 5 lies halfway and gives 4.
    const CurveSample b = before ? p.front() : p[mid + 1];
    // Channel 0 is never blended: it keeps the earlier value, or the default, until the next point
    // is reached.
    if (channel == 0) {
        *out = a.y;
        return true;
    }
    const float w = b.x - a.x;
    if (!(w > 0)) return a.y != 0;
    const float f = (head - a.x) / w;
    // When whole is set the blend is rounded down, so 2.9 gives 2 and -0.5 gives -1; stepped
    // values returned earlier aren't rounded.
    const float v = (1 - f) * a.y + f * b.y;
    *out = whole ? std::floor(v) : v;
    return true;
}

bool ParameterTrack_Evaluate(CSequenceBaseTrack* track, int channel, float head, float length, float* out) {
    using namespace sequence_channels;
    // Colour tracks are turned away because their channels are parts of one packed value; they go
    // through ParameterTrack_EvaluateColour.
    if (!HasKeys(track) || track->type == kTrackColour) return false;
    return ParameterTrack_EvaluateChannel(track, channel, head, length, out);
}

bool ParameterTrack_EvaluateColour(CSequenceBaseTrack* track, float head, float length, std::uint32_t* out) {
    using namespace sequence_channels;
    if (!HasKeys(track) || track->type != kTrackColour) return false;
    std::uint32_t bytes[4];
    // All four channels must have a value; if one has none the call fails and out isn't written.
    // The bytes are packed in the same layout BuildChannel unpacks: alpha on top, then blue, green
    // and red.
    for (int c = 0; c < 4; ++c) {
        float v = 1.0f;
        if (!ParameterTrack_EvaluateChannel(track, c, head, length, &v)) return false;
        // 0.5 scales to 127.5 and is stored as 127; 1.0 scales to 255 and takes the full branch.
        const float scaled = v * 255.0f;
        // Truncated toward zero; out of range (or not a number) is full.
        bytes[c] = scaled >= 0 && scaled < 255 ? std::uint32_t(scaled) : 255u;
    }
    *out = bytes[0] << 24 | bytes[3] << 16 | bytes[2] << 8 | bytes[1];
    return true;
}

// Gives the area under the channel between from and to. It reads rows already built and builds
// none itself, so the channel must have been looked up before; otherwise the answer is false.
bool ParameterTrack_IntegrateChannel(CSequenceBaseTrack* track, int channel, float from, float to, float* out) {
    using namespace sequence_channels;
    if (!HasKeys(track) || !out || channel < 0 || std::size_t(channel) >= track->rows.size()) return false;
    const std::vector<CurveSample>& p = track->rows[std::size_t(channel)].points;
    if (p.empty()) return false;
    // Written so that an empty or reversed range, and one that isn't a number, all give 0 and
    // count as success.
    if (!(to - from > 0)) {
        *out = 0;
        return true;
    }
    if (p.size() == 1) {
        *out = (to - from) * p.front().y;
        return true;
    }
    const bool linear = track->interpolation == 1;
    // For linear points (0, 0) and (10, 10) from 5 to 15, the segment gives 5 * 0.5 * (5 + 10) =
    // 37.5 and the held tail 5 * 10 = 50, in total 87.5. Summing in double limits rounding over
    // many segments; a negative total becomes 0.
    double sum = 0;
    // Before the first point and after the last the value holds.
    if (from < p.front().x) sum += double(std::min(to, p.front().x) - from) * p.front().y;
    if (to > p.back().x) sum += double(to - std::max(from, p.back().x)) * p.back().y;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const CurveSample &a = p[i], &b = p[i + 1];
        // Cuts the segment to the asked range; segments outside it, and those of zero width, are
        // skipped by the next test.
        const float lo = std::max(from, a.x), hi = std::min(to, b.x);
        if (!(hi > lo)) continue;
        // Modes other than 1 are summed as steps that hold the earlier point's value.
        if (!linear || !(b.x > a.x)) {
            sum += double(hi - lo) * a.y;
            continue;
        }
        // Value on the line at x. The mean of both cut ends times the width is the exact area, and
        // b.x > a.x was tested above, so the division is sound.
        const auto at = [&](float x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
        sum += double(hi - lo) * 0.5 * (double(at(lo)) + double(at(hi)));
    }
    *out = sum < 0 ? 0.0f : float(sum);
    return true;
}

int Track_ParameterKindFromName(const char* name) {
    using namespace sequence_channels;
    // Within this function the local type hides the Row function that the using directive brings
    // in.
    struct Row {
        const char* name;
        int kind;
    };
    static constexpr Row kNames[] = {
        {"gain", 5},
        {"pitch", 6},
        {"falloff", 7},
        {"rotation", 8},
        {"image_angle", 8},
        {"blend_add", 9},
        {"blend_multiply", 10},
        {"image_blend", 10},
        {"mask", 12},
        {"subject", 13},
        {"position", 14},
        {"scale", 15},
        {"origin", 16},
        {"image_speed", 17},
        {"image_index", 18},
        {"frameSize", 20},
        {"frame_size", 20},
        {"characterSpacing", 21},
        {"character_spacing", 21},
        {"lineSpacing", 22},
        {"line_spacing", 22},
        {"paragraphSpacing", 23},
        {"paragraph_spacing", 23},
        {"texteffect_thickness", 24},
        {"texteffect_coreColour", 25},
        {"texteffect_glowStart", 26},
        {"texteffect_glowEnd", 27},
        {"texteffect_glowColour", 28},
        {"texteffect_outlineDist", 29},
        {"texteffect_outlineColour", 30},
        {"textEffect_shadowSoftness", 31},
        {"textEffect_shadowOffset", 32},
        {"textEffect_shadowColour", 33},
        {"audioEffect_bus", 34},
        {"audioEffect_bitcrusher", 35},
        {"audioEffect_compressor", 36},
        {"audioEffect_delay", 37},
        {"audioEffect_gain", 38},
        {"audioEffect_hishelf", 39},
        {"audioEffect_hpf2", 40},
        {"audioEffect_loshelf", 41},
        {"audioEffect_lpf2", 42},
        {"audioEffect_peakeq", 43},
        {"audioEffect_reverb1", 44},
        {"audioEffect_tremolo", 45},
    };
    // Null and unknown names both give 0, a number no row uses. The comparison ignores case but
    // not underscores, which is why frameSize and frame_size each have a row.
    if (!name) return 0;
    for (const Row& r : kNames)
        if (strcasecmp(r.name, name) == 0) return r.kind;
    return 0;
}
