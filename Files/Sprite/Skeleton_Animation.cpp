// The animation state: tracks of entries, their mixing and the events they fire (the rules are
// in Skeleton_Runtime.h).
#include "Files/Sprite/Skeleton_Runtime.h"

#include <algorithm>
#include <cmath>

namespace {
// Bone properties a timeline writes, as offsets in the per-bone base record.
constexpr int kBaseStride = 7;
// Longest chain of entries mixing into each other that is kept: quick successive changes drop the
// oldest, which weighs least.
constexpr int kMaxMixChain = 8;

float ShortAngle(float degrees) {
    if (degrees >= -180 && degrees <= 180) return degrees;
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
    return degrees;
}
} // namespace

float SkeletonTrackEntry::AnimationTime() const {
    const float d = animation ? animation->duration : 0;
    if (d <= 0) return 0;
    if (loop) return std::fmod(trackTime, d);
    return std::min(trackTime, d);
}

float SkeletonStateData::GetMix(const SkeletonAnimationData* from, const SkeletonAnimationData* to) const {
    const auto it = mixes.find({from, to});
    return it == mixes.end() ? defaultMix : it->second;
}

bool SkeletonStateData::SetMix(const std::string& from, const std::string& to, float duration) {
    const int a = data->FindAnimation(from), b = data->FindAnimation(to);
    if (a < 0 || b < 0) return false;
    mixes[{&data->animations[a], &data->animations[b]}] = std::isfinite(duration) ? std::max(duration, 0.0f) : 0;
    return true;
}

SkeletonAnimState::~SkeletonAnimState() {
    for (SkeletonTrackEntry* e : tracks) delete e;
}

const SkeletonAnimationData* SkeletonAnimState::Empty() {
    static const SkeletonAnimationData empty{"<empty>", 0, {}, false};
    return &empty;
}

SkeletonTrackEntry* SkeletonAnimState::SetAnimation(int track, const SkeletonAnimationData* animation, bool loop) {
    const SkeletonTrackEntry* current = GetCurrent(track);
    return Start(track, animation, loop, current ? stateData->GetMix(current->animation, animation) : 0);
}

SkeletonTrackEntry* SkeletonAnimState::SetEmptyAnimation(int track, float mixDuration) {
    // The empty animation mixes for the given time whatever the state data says.
    return Start(track, Empty(), false, std::isfinite(mixDuration) ? std::max(mixDuration, 0.0f) : 0);
}

SkeletonTrackEntry* SkeletonAnimState::Start(int track, const SkeletonAnimationData* animation, bool loop, float mix) {
    if (track < 0 || track >= kSkeletonMaxTracks || !animation) return nullptr;
    if (std::size_t(track) >= tracks.size()) tracks.resize(std::size_t(track) + 1, nullptr);
    auto* entry = new SkeletonTrackEntry;
    entry->animation = animation, entry->trackIndex = track, entry->loop = loop;
    SkeletonTrackEntry* current = tracks[track];
    if (current && mix > 0) {
        entry->mixDuration = mix;
        entry->mixingFrom = current;
        SkeletonTrackEntry* e = entry;
        for (int depth = 1; e->mixingFrom; ++depth, e = e->mixingFrom)
            if (depth >= kMaxMixChain) {
                delete e->mixingFrom;
                e->mixingFrom = nullptr;
                break;
            }
    } else {
        delete current;
    }
    tracks[track] = entry;
    return entry;
}

void SkeletonAnimState::ClearTrack(int track) {
    if (track < 0 || std::size_t(track) >= tracks.size()) return;
    delete tracks[track];
    tracks[track] = nullptr;
}

SkeletonTrackEntry* SkeletonAnimState::GetCurrent(int track) const {
    return track >= 0 && std::size_t(track) < tracks.size() ? tracks[track] : nullptr;
}

void SkeletonAnimState::Update(float delta) {
    if (!std::isfinite(delta)) return;
    for (SkeletonTrackEntry* entry : tracks) {
        // A mix that the last apply finished (at its full weight) lets the entry play alone; the
        // entry mixed from is dropped only now, so that its fade did reach nothing.
        for (SkeletonTrackEntry* e = entry; e; e = e->mixingFrom)
            if (e->mixingFrom && e->mixTime >= e->mixDuration) {
                delete e->mixingFrom;
                e->mixingFrom = nullptr;
            }
        for (SkeletonTrackEntry* e = entry; e; e = e->mixingFrom) {
            e->trackTime += delta * e->timeScale;
            if (e->mixingFrom) e->mixTime += delta;
        }
    }
}

void SkeletonAnimState::FireEvents(SkeletonTrackEntry* entry) {
    const float from = entry->lastTime, to = entry->trackTime;
    entry->lastTime = to;
    const SkeletonAnimationData* anim = entry->animation;
    if (!listener || !anim || !anim->hasEvents || !(to > from)) return; // a rewind or no advance fires nothing
    for (const SkeletonTimeline& t : anim->timelines) {
        if (t.kind != kTimelineEvent) continue;
        const float d = anim->duration;
        if (!entry->loop || d <= 0) {
            for (const SkeletonEvent& e : t.events)
                if (e.time > from && e.time <= to) listener(this, kSkeletonEventFired, entry, &e);
            continue;
        }
        // Looping: every pass through the animation between the two times, at most a few (a long
        // jump does not fire a burst of repeats).
        const float firstLoop = std::max(0.0f, std::floor(std::max(from, 0.0f) / d));
        const float lastLoop = std::min(std::floor(to / d), firstLoop + 3);
        for (float k = firstLoop; k <= lastLoop; ++k)
            for (const SkeletonEvent& e : t.events) {
                const float at = k * d + e.time;
                if (at > from && at <= to) listener(this, kSkeletonEventFired, entry, &e);
            }
    }
}

void SkeletonAnimState::ApplyEntry(SkeletonTrackEntry* entry, float weight, bool fireEvents, SkeletonPose& pose) {
    float own = weight;
    if (entry->mixingFrom) {
        const float mix = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1;
        ApplyEntry(entry->mixingFrom, weight * (1 - mix), false, pose);
        own = weight * mix;
    }
    if (fireEvents) FireEvents(entry);
    if (own <= 0) return;
    const float time = entry->AnimationTime();
    // Held in locals: the stores into the bones could otherwise alias them.
    const bool first = firstTrack_, assign = assign_;
    const float* below = first ? nullptr : base_.data();
    SkeletonBone* bones = pose.bones.data();
    for (const SkeletonTimeline& t : entry->animation->timelines) {
        if (t.kind == kTimelineRotate) {
            // The most common timeline by far, on its own short path.
            SkeletonBone& bone = bones[t.target];
            const float setup = bone.data->rotation;
            const float b = below ? below[std::size_t(t.target) * kBaseStride + 2] : setup;
            bone.rotation = (assign ? b : bone.rotation) + ShortAngle(setup + t.ValueAt(time) - b) * own;
            continue;
        }
        if (t.kind == kTimelineEvent) continue;
        if (t.kind == kTimelineAttachment || t.kind == kTimelineDrawOrder) {
            const int k = t.KeyAt(time);
            if (own < 0.5f || k < 0) continue;
            if (t.kind == kTimelineAttachment) {
                SkeletonSlot& slot = pose.slots[t.target];
                slot.attachment = t.names[k].empty() ? nullptr : pose.GetAttachment(t.target, t.names[k]);
            } else if (t.drawOrders[k].empty()) {
                for (std::size_t i = 0; i < pose.drawOrder.size(); ++i) pose.drawOrder[i] = int(i);
            } else {
                pose.drawOrder = t.drawOrders[k];
            }
            continue;
        }
        if (t.kind == kTimelineIk || t.kind == kTimelineTransform ||
            (t.kind >= kTimelinePathPosition && t.kind <= kTimelinePathMix)) {
            // Mixes (and a path's position and spacing) ease from key to key; the IK's bend,
            // compress and stretch are held from the key before, taken from whichever side weighs
            // at least one half.
            if (time < t.times[0]) continue;
            float v[6];
            t.ValuesAt(time, v);
            const bool ik = t.kind == kTimelineIk;
            float* live[6];
            float setup[6];
            int n = 0;
            if (t.kind >= kTimelinePathPosition) {
                SkeletonPathState& state = pose.paths[std::size_t(t.target)];
                SkeletonPathState data;
                data.SetToSetup(pose.data->paths[std::size_t(t.target)]);
                if (t.kind == kTimelinePathMix) {
                    for (int i = 0; i < 3; ++i) live[i] = &state.mix[i], setup[i] = data.mix[i];
                    n = 3;
                } else {
                    const bool position = t.kind == kTimelinePathPosition;
                    live[0] = position ? &state.position : &state.spacing;
                    setup[0] = position ? data.position : data.spacing;
                    n = 1;
                }
            } else if (ik) {
                SkeletonIkState& state = pose.iks[std::size_t(t.target)];
                const SkeletonIkData& d = pose.data->iks[std::size_t(t.target)];
                live[0] = &state.mix, live[1] = &state.softness, setup[0] = d.mix, setup[1] = d.softness, n = 2;
                if (own >= 0.5f) {
                    const float* held = &t.values[std::size_t(t.KeyAt(time)) * 5];
                    state.bendDirection = held[2] < 0 ? -1 : 1, state.compress = held[3] != 0,
                    state.stretch = held[4] != 0;
                }
            } else {
                SkeletonTransformState& state = pose.transforms[std::size_t(t.target)];
                SkeletonTransformState data;
                data.SetToSetup(pose.data->transforms[std::size_t(t.target)]);
                for (int i = 0; i < 6; ++i) live[i] = &state.mix[i], setup[i] = data.mix[i];
                n = 6;
            }
            for (int i = 0; i < n; ++i) {
                // The lowest track starts from the setup values, higher ones from what is below.
                const float base = firstTrack_ ? setup[i] : *live[i];
                *live[i] = (assign_ || !firstTrack_ ? base : *live[i]) + (v[i] - base) * own;
            }
            continue;
        }
        if (t.kind == kTimelineDeform) {
            // Offsets of the slot's mesh or polygon, only while the slot shows it; before the first
            // key the setup vertices hold.
            SkeletonSlot& slot = pose.slots[t.target];
            if (slot.attachment != t.attachment || time < t.times[0]) continue;
            const std::size_t n = std::size_t(t.stride);
            if (slot.deformOf != t.attachment || slot.deform.size() != n) {
                slot.deform.assign(n, 0.0f);
                slot.deformOf = t.attachment;
            }
            deformKey_.resize(n);
            t.ValuesAt(time, deformKey_.data());
            float* d = slot.deform.data();
            const float* k = deformKey_.data();
            // The lowest track adds each entry's weighted share to the setup's zero offsets;
            // higher ones blend from what is below.
            if (firstTrack_)
                for (std::size_t i = 0; i < n; ++i) d[i] += k[i] * own;
            else
                for (std::size_t i = 0; i < n; ++i) d[i] += (k[i] - d[i]) * own;
            continue;
        }
        float v[4];
        t.ValuesAt(time, v);
        if (t.kind == kTimelineColour) {
            SkeletonSlot& slot = pose.slots[t.target];
            const SkeletonColour& sc = slot.data->colour;
            const float setupColour[4] = {sc.r, sc.g, sc.b, sc.a};
            const float* base = firstTrack_ ? setupColour : &slotBase_[std::size_t(t.target) * 4];
            float* c[4] = {&slot.colour.r, &slot.colour.g, &slot.colour.b, &slot.colour.a};
            for (int i = 0; i < 4; ++i) *c[i] = (assign_ ? base[i] : *c[i]) + (v[i] - base[i]) * own;
            continue;
        }
        SkeletonBone& bone = pose.bones[t.target];
        const SkeletonBoneData& setup = *bone.data;
        // The start: the setup pose on the lowest track, else what the tracks below left.
        const float* below = firstTrack_ ? nullptr : &base_[std::size_t(t.target) * kBaseStride];
        auto start = [&](int i, float setupValue) { return below ? below[i] : setupValue; };
        switch (t.kind) {
            case kTimelineTranslate: {
                const float bx = start(0, setup.x), by = start(1, setup.y);
                bone.x = (assign_ ? bx : bone.x) + (setup.x + v[0] - bx) * own;
                bone.y = (assign_ ? by : bone.y) + (setup.y + v[1] - by) * own;
                break;
            }
            case kTimelineScale: {
                const float bx = start(3, setup.scaleX), by = start(4, setup.scaleY);
                bone.scaleX = (assign_ ? bx : bone.scaleX) + (setup.scaleX * v[0] - bx) * own;
                bone.scaleY = (assign_ ? by : bone.scaleY) + (setup.scaleY * v[1] - by) * own;
                break;
            }
            case kTimelineShear: {
                const float bx = start(5, setup.shearX), by = start(6, setup.shearY);
                bone.shearX = (assign_ ? bx : bone.shearX) + (setup.shearX + v[0] - bx) * own;
                bone.shearY = (assign_ ? by : bone.shearY) + (setup.shearY + v[1] - by) * own;
                break;
            }
            default:
                break;
        }
    }
}

void SkeletonAnimState::Apply(SkeletonPose& pose) {
    firstTrack_ = true;
    // Deforms are made afresh by every apply: a mesh no timeline moves shows its setup vertices.
    if (pose.data->hasDeform)
        for (SkeletonSlot& s : pose.slots) s.deformOf = nullptr;
    for (SkeletonTrackEntry* entry : tracks) {
        if (!entry) continue;
        // An entry alone on the lowest track sets what it keys outright (its start is the setup
        // pose, its weight whole); otherwise the properties are put at their start first.
        assign_ = firstTrack_ && !entry->mixingFrom;
        if (firstTrack_ && !assign_) {
            // The lowest track starts every property it keys from the setup pose.
            for (SkeletonTrackEntry* e = entry; e; e = e->mixingFrom)
                for (const SkeletonTimeline& t : e->animation->timelines) {
                    if (t.kind == kTimelineColour) {
                        pose.slots[t.target].colour = pose.slots[t.target].data->colour;
                        continue;
                    }
                    if (t.kind == kTimelineIk)
                        pose.iks[std::size_t(t.target)].SetToSetup(pose.data->iks[std::size_t(t.target)]);
                    if (t.kind == kTimelineTransform)
                        pose.transforms[std::size_t(t.target)].SetToSetup(pose.data->transforms[std::size_t(t.target)]);
                    if (t.kind >= kTimelinePathPosition && t.kind <= kTimelinePathMix)
                        pose.paths[std::size_t(t.target)].SetToSetup(pose.data->paths[std::size_t(t.target)]);
                    if (t.kind > kTimelineShear) continue;
                    SkeletonBone& bone = pose.bones[t.target];
                    const SkeletonBoneData& s = *bone.data;
                    if (t.kind == kTimelineRotate) bone.rotation = s.rotation;
                    if (t.kind == kTimelineTranslate) bone.x = s.x, bone.y = s.y;
                    if (t.kind == kTimelineScale) bone.scaleX = s.scaleX, bone.scaleY = s.scaleY;
                    if (t.kind == kTimelineShear) bone.shearX = s.shearX, bone.shearY = s.shearY;
                }
        } else if (!firstTrack_) {
            // Higher tracks start from what the tracks below left.
            base_.resize(pose.bones.size() * kBaseStride);
            slotBase_.resize(pose.slots.size() * 4);
            for (std::size_t i = 0; i < pose.bones.size(); ++i) {
                const SkeletonBone& b = pose.bones[i];
                const float now[kBaseStride] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY};
                std::copy(now, now + kBaseStride, &base_[i * kBaseStride]);
            }
            for (std::size_t i = 0; i < pose.slots.size(); ++i) {
                const SkeletonColour& c = pose.slots[i].colour;
                float* base = &slotBase_[i * 4];
                base[0] = c.r, base[1] = c.g, base[2] = c.b, base[3] = c.a;
            }
        }
        ApplyEntry(entry, 1, true, pose);
        firstTrack_ = false;
    }
}
