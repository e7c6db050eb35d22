// Track evaluation: the walk that keeps one node per evaluated track of a playing sequence,
// writes the values of the track's parameter sub-tracks into it, merges them with its parent's,
// builds its local matrix and runs the per-kind steps (sprites, managed instances, text and nested
// sequences). Parameters are evaluated only when the head moved or the parent was re-evaluated.
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/Particle.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::uint64_t g_TrackEvaluateCount = 0;

// Named, so that its helpers stay apart from the other files of a unity batch.
namespace sequence_eval {

constexpr std::uint64_t Bit(int kind) {
    return std::uint64_t{1} << kind;
}

void SplitColour(std::uint32_t word, float out[4]) {
    out[0] = float(word & 0xFF) / 255.0f;
    out[1] = float((word >> 8) & 0xFF) / 255.0f;
    out[2] = float((word >> 16) & 0xFF) / 255.0f;
    out[3] = float(word >> 24) / 255.0f;
}

// One parameter sub-track's value (through its links) written where its kind says.
void ApplyParameter(CSequenceBaseTrack* p, int kind, const CSequenceBaseTrack* owner, float head, float length,
                    TrackEvalNode& v) {
    auto* src = const_cast<CSequenceBaseTrack*>(Track_LinkedOrigin(p));
    const bool real = p->type == kTrackReal;
    auto ch = [&](int c, float* out) { ParameterTrack_Evaluate(src, c, head, length, out); };
    auto colour = [&](std::uint32_t start) {
        std::uint32_t w = start;
        ParameterTrack_EvaluateColour(src, head, length, &w);
        return w;
    };
    auto textColour = [&](std::uint32_t* word, float* alpha) {
        ParameterTrack_EvaluateColour(src, head, length, word);
        *alpha = float(*word >> 24) / 255.0f;
    };
    TextEffectValues& t = v.textEffects;
    switch (kind) {
        case kParamGain:
            if (!real) return;
            ch(0, &v.gain);
            break;
        case kParamPitch:
            if (!real) return;
            ch(0, &v.pitch);
            break;
        case kParamFalloff:
            if (!real) return;
            for (int c = 0; c < 3; ++c) ch(c, &v.falloff[c]);
            break;
        case kParamRotation:
            ch(0, &v.rotation);
            break;
        case kParamColourAdd:
            SplitColour(colour(0), v.colourAdd);
            break;
        case kParamColourMultiply:
            SplitColour(colour(0xFFFFFFFF), v.colourA);
            break;
        case kParamPosition:
            ch(0, &v.posx);
            ch(1, &v.posy);
            break;
        case kParamScale:
            ch(0, &v.scalex);
            ch(1, &v.scaley);
            break;
        case kParamOrigin:
            ch(0, &v.xorigin);
            ch(1, &v.yorigin);
            break;
        case kParamImageSpeed: {
            if (!real) return;
            ch(0, &v.imageSpeed);
            v.valueFlags |= 4;
            v.imageIndexFromSpeed = -1;
            if (owner->type == kTrackGraphic || owner->type == kTrackInstance) {
                const int k = Track_ActiveKey(owner, head, length);
                if (k >= 0) {
                    const float from = Track_GetRootKeyframeStore(owner)[std::size_t(k)].start;
                    ParameterTrack_IntegrateChannel(src, 0, from, head, &v.imageIndexFromSpeed);
                }
            }
            break;
        }
        case kParamImageIndex:
            if (!real) return;
            ch(0, &v.imageIndex);
            v.valueFlags |= 8;
            break;
        case kParamFrameSize:
            if (!real) return;
            ch(0, &v.frameWidth);
            ch(1, &v.frameHeight);
            break;
        case kParamCharSpacing:
            if (!real) return;
            ch(0, &v.charSpacing);
            break;
        case kParamLineSpacing:
            if (!real) return;
            ch(0, &v.lineSpacing);
            break;
        case kParamParagraphSpacing:
            if (!real) return;
            ch(0, &v.paragraphSpacing);
            break;
        case kParamTextThickness:
            if (!real) return;
            ch(0, &t.thickness);
            break;
        case kParamTextCoreColour:
            if (p->type != kTrackColour) return;
            textColour(&t.coreColour, &t.coreAlpha);
            break;
        case kParamTextGlowColour:
            if (p->type != kTrackColour) return;
            textColour(&t.glowColour, &t.glowAlpha);
            break;
        case kParamTextOutlineColour:
            if (p->type != kTrackColour) return;
            textColour(&t.outlineColour, &t.outlineAlpha);
            break;
        case kParamTextShadowColour:
            if (p->type != kTrackColour) return;
            textColour(&t.dropShadowColour, &t.dropShadowAlpha);
            break;
        case kParamTextGlowStart:
            if (!real) return;
            ch(0, &t.glowStart);
            break;
        case kParamTextGlowEnd:
            if (!real) return;
            ch(0, &t.glowEnd);
            break;
        case kParamTextOutlineDist:
            if (!real) return;
            ch(0, &t.outlineDistance);
            break;
        case kParamTextShadowSoftness:
            if (!real) return;
            ch(0, &t.dropShadowSoftness);
            break;
        case kParamTextShadowOffset:
            if (!real) return;
            ch(0, &t.dropShadowOffsetX);
            ch(1, &t.dropShadowOffsetY);
            break;
        default:
            // Audio-effect tracks drive their effect, or their audio track's bus; other kinds
            // drive nothing.
            if (kind < 34 || kind > 45 || p->type != kTrackAudioEffect) return;
            SequenceAudio_EvaluateEffectTrack(p, const_cast<CSequenceBaseTrack*>(owner), head, length);
            break;
    }
    v.setMask |= Bit(kind);
}

void EvaluateParameters(const CSequenceBaseTrack* owner, float head, float length, TrackEvalNode& v,
                        std::uint64_t parentMask) {
    ++g_TrackEvaluateCount;
    parentMask &= ~Bit(kParamOrigin);
    v.setMask = 0;
    v.creationMask &= parentMask;
    v.valueFlags = 0;
    v.xorigin = v.yorigin = 0;
    std::uint64_t applied = v.creationMask;
    for (CSequenceBaseTrack* p = owner->firstSubTrack; p; p = p->next) {
        if (!SequenceTrack_IsParameter(p->type) || (p->tags & kTrackTagDisabled)) continue;
        const int kind = p->parameterKind;
        if (kind < 0 || kind > 63) continue;
        const std::uint64_t b = Bit(kind);
        if (!p->creation) {
            applied &= ~b;
        } else {
            // A creation value is written once, and only by the first track of its kind.
            if (applied & b) continue;
            if (v.setMask & b) continue;
            applied |= b;
        }
        ApplyParameter(p, kind, owner, head, length, v);
    }
    v.creationMask = parentMask & applied;
}

// M = T(-origin) x S(scale) x Rz(rotation) x T(position), row vectors.
void BuildLocalMatrix(const TrackEvalValues& n, float out[16]) {
    float s[16], r[16], tmp[16];
    Matrix_Identity(s);
    s[0] = n.scalex;
    s[5] = n.scaley;
    if (n.xorigin != 0 || n.yorigin != 0) {
        s[12] = -n.xorigin * n.scalex;
        s[13] = -n.yorigin * n.scaley;
    }
    Matrix_BuildRotationZ(r, n.rotation);
    Matrix_Multiply(tmp, s, r);
    tmp[12] += n.posx;
    tmp[13] += n.posy;
    std::memcpy(out, tmp, sizeof tmp);
}

// Multiplied and added values come down from the parent: copied when only the parent wrote
// them, combined when both did.
void MergeWithParent(TrackEvalNode& n, const TrackEvalNode& p) {
    const std::uint64_t own = n.setMask, parentOnly = p.setMask & ~own;
    n.setMask = own | p.setMask;
    auto merge = [&](int kind, float* mine, const float* theirs, int count, bool add) {
        const std::uint64_t b = Bit(kind);
        if (!(n.setMask & b)) return;
        for (int i = 0; i < count; ++i) {
            if (parentOnly & b)
                mine[i] = theirs[i];
            else
                mine[i] = add ? mine[i] + theirs[i] : mine[i] * theirs[i];
        }
    };
    merge(kParamGain, &n.gain, &p.gain, 1, false);
    merge(kParamPitch, &n.pitch, &p.pitch, 1, false);
    merge(kParamFalloff, n.falloff, p.falloff, 3, false);
    merge(kParamColourAdd, n.colourAdd, p.colourAdd, 4, true);
    merge(kParamColourMultiply, n.colourA, p.colourA, 4, false);
    merge(kParamImageSpeed, &n.imageSpeed, &p.imageSpeed, 1, false);
    merge(kParamImageIndex, &n.imageIndex, &p.imageIndex, 1, true);
}

// What drawing reads of a node, from the evaluated values.
void PublishForDrawing(TrackEvalNode& n) {
    n.overrides = 0;
    if (n.valueFlags & 4) {
        n.overrides |= kEvalFramePosition;
        n.frameValue = n.track && n.track->type == kTrackGraphic ? n.imageIndexFromSpeed : n.imageSpeed;
    }
    if (n.valueFlags & 8) n.overrides |= kEvalImageIndex;
    if (n.setMask & Bit(kParamFrameSize)) n.overrides |= kEvalFrameSize;
    if (n.setMask & Bit(kParamCharSpacing)) n.overrides |= kEvalCharSpacing;
    if (n.setMask & Bit(kParamLineSpacing)) n.overrides |= kEvalLineSpacing;
    if (n.setMask & Bit(kParamParagraphSpacing)) n.overrides |= kEvalParagraphSpacing;
}

const SequenceKeyChannel* FirstChannel(const CSequenceBaseTrack* track, float head, float length) {
    const int k = Track_ActiveKey(track, head, length);
    if (k < 0) return nullptr;
    const SequenceKeyframe& key = Track_GetRootKeyframeStore(track)[std::size_t(k)];
    return key.channels.empty() ? nullptr : &key.channels.front();
}

// The keyframe of a sequence track that plays: among the keys the head crossed since the last
// frame, the one whose span holds the whole frame the head is in and names an existing sequence;
// -1 for none.
int NestedKey(const TrackEvalContext& c, const CSequenceBaseTrack* t) {
    KeyframeStoreBase* store = Track_KeyframeStore(const_cast<CSequenceBaseTrack*>(t));
    if (!store) return -1;
    const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(t);
    const CSequence* s = c.sequence;
    float speed = s->playbackSpeed, direction = c.direction;
    if (speed < 0) {
        speed = -speed;
        direction = -direction;
    }
    int first[2], last[2];
    if (!store->FindCrossedKeys(s->loopMode, speed, s->length, c.previousHead, c.head, direction, first, last, false,
                                false))
        return -1;
    const float whole = std::trunc(c.head);
    for (int r = 0; r < 2; ++r) {
        if (first[r] < 0) continue;
        const int step = last[r] >= first[r] ? 1 : -1;
        for (int i = first[r];; i += step) {
            if (std::size_t(i) < keys.size()) {
                const SequenceKeyframe& key = keys[std::size_t(i)];
                float span = Track_KeyLength(keys, i);
                if (std::isinf(span)) span = s->length - key.start;
                if (!key.channels.empty() && Sequence_Get(key.channels.front().asset) && key.start <= whole &&
                    whole < key.start + span)
                    return i;
            }
            if (i == last[r]) break;
        }
    }
    return -1;
}

// Frames of a sprite's own sequence per frame of the sequence being evaluated.
float SpriteSequenceRatio(const CSequence* own, const CSequence* evaluated) {
    const float outer = evaluated->playbackSpeed;
    return own->playbackSpeedType == kSequenceSpeedPerSecond
               ? own->playbackSpeed / outer
               : own->playbackSpeed * float(Sequences_GameSpeed() / outer);
}

// Where a graphic track's head stands in the frame sequence of the sprite it shows: the time into
// the key under the head, in the sprite sequence's frames (by the two sequences' speeds, or the
// frames an image speed track counted), folded by the sprite sequence's loop mode; false when no
// key is under the head.
bool SpriteSequenceLocal(const TrackEvalContext& c, const CSequenceBaseTrack* t, const TrackEvalNode& n,
                         const CSequence* own, float head, float* out) {
    const float length = own->length;
    const int k = Track_ActiveKey(t, head, length);
    if (k < 0) return false;
    const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(t);
    const SequenceKeyframe& key = keys[std::size_t(k)];
    float duration = key.length;
    if (key.stretch) {
        const float next = std::size_t(k) + 1 < keys.size() ? keys[std::size_t(k) + 1].start : length;
        duration = next - key.start - 1;
    }
    const float ratio = SpriteSequenceRatio(own, c.sequence);
    float local = (std::clamp(head, key.start, key.start + duration) - key.start) * ratio;
    if ((n.valueFlags & 4) && n.imageIndexFromSpeed >= 0) local = n.imageIndexFromSpeed * ratio;
    float direction = 1;
    Sequence_WrapHead(own, &local, &direction);
    *out = local;
    return true;
}

// A graphic track showing a sprite whose frames its own sequence times passes that sequence's
// message keys on as sprite messages (under the sequence instance's id) as its head moves; a head
// that stands still, or an image index a track writes, crosses none.
void CollectGraphicSpriteMessages(const TrackEvalContext& c, const CSequenceBaseTrack* t, const TrackEvalNode& n,
                                  const CSprite* sprite) {
    CSequence* own = sprite->sequence;
    if (!own || !c.instance || (n.valueFlags & 8) || sprite->frameCount < 2 || c.head == c.previousHead) return;
    if (!Sequence_SpriteFramesTrack(own)) return;
    float from = 0, to = 0;
    if (!SpriteSequenceLocal(c, t, n, own, c.previousHead, &from) || !SpriteSequenceLocal(c, t, n, own, c.head, &to))
        return;
    // The frame rate measured, as scripts read it in `fps`.
    SpriteMessages_Collect(own, c.instance->id, double(g_RunFps), own->playbackSpeed, c.direction, from, to);
}

// Sprites, text and nested sequences move the node's origin before its matrix is built.
void AddKindOrigin(const TrackEvalContext& c, const CSequenceBaseTrack* t, TrackEvalNode& n) {
    const float length = c.sequence->length;
    if (t->type == kTrackGraphic) {
        n.spriteIndex = -1; // until a key under the head names a sprite that exists
        const SequenceKeyChannel* d = FirstChannel(t, c.head, length);
        CSprite* sprite = d ? Sprite_Data(d->asset) : nullptr;
        if (!sprite) return;
        n.spriteIndex = d->asset;
        if (!(n.valueFlags & 1)) n.xorigin += float(sprite->originX);
        if (!(n.valueFlags & 2)) n.yorigin += float(sprite->originY);
        CollectGraphicSpriteMessages(c, t, n, sprite);
    } else if (t->type == kTrackText) {
        const SequenceKeyChannel* d = FirstChannel(t, c.head, length);
        if (!d || d->origin == 0) return;
        float w = n.frameWidth, h = n.frameHeight;
        if (!d->wrap)
            Text_MeasureWithFont(d->text.c_str(), d->font, n.charSpacing, n.lineSpacing, n.paragraphSpacing, &w, &h);
        if (!(n.valueFlags & 1)) n.xorigin += float(d->origin % 3) * w * 0.5f;
        if (!(n.valueFlags & 2)) n.yorigin += float(d->origin / 3) * h * 0.5f;
    } else if (t->type == kTrackSequence) {
        const int k = NestedKey(c, t);
        CSequence* e = k < 0 ? nullptr : Sequence_Get(Track_GetRootKeyframeStore(t)[std::size_t(k)].channels[0].asset);
        if (!e) return;
        if (!(n.valueFlags & 1)) n.xorigin += e->originX;
        if (!(n.valueFlags & 2)) n.yorigin += e->originY;
    }
}

void TextEffects(TrackEvalNode& n) {
    TextEffectValues& t = n.textEffects;
    t.enabled = false;
    const auto set = [&](int kind) { return (n.setMask & Bit(kind)) != 0; };
    std::uint64_t textBits = 0;
    for (int k = kParamTextThickness; k <= kParamTextShadowColour; ++k) textBits |= Bit(k);
    if (!(n.setMask & textBits)) return;
    t.enabled = (set(kParamTextThickness) && t.thickness != 0) ||
                (set(kParamTextCoreColour) && (t.coreColour != 0xFFFFFFFF || t.coreAlpha != 1));
    t.glowEnable = (set(kParamTextGlowStart) && t.glowStart != 0) || (set(kParamTextGlowEnd) && t.glowEnd != 0);
    t.outlineEnable = set(kParamTextOutlineDist) && t.outlineDistance != 0;
    t.dropShadowEnable = (set(kParamTextShadowSoftness) && t.dropShadowSoftness != 0) ||
                         (set(kParamTextShadowOffset) && (t.dropShadowOffsetX != 0 || t.dropShadowOffsetY != 0));
    if (t.glowEnable || t.outlineEnable || t.dropShadowEnable) t.enabled = true;
}

// The instances of an instance track follow its world matrix while their keyframe is active.
void EvaluateInstanceTrack(const TrackEvalContext& c, const CSequenceBaseTrack* t, TrackEvalNode& n,
                           const float m[16]) {
    n.instanceId = -4;
    if (!c.instance) return;
    float angle = std::atan2(m[1], m[0]) * -57.295776f;
    float xscale = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    float yscale = std::sqrt(m[4] * m[4] + m[5] * m[5]);
    if (m[0] * m[5] - m[1] * m[4] < 0) {
        if (std::fabs(angle - n.rotation) > 0.0001f) {
            angle -= 180;
            xscale = -xscale;
        } else {
            yscale = -yscale;
        }
    }
    const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(t);
    const int active = Track_ActiveKey(t, c.head, c.sequence->length);
    const CLayerSequenceElement* e = c.element;
    const std::uint64_t changed = e ? e->changeMask : 0;
    const bool layerOffset = e && e->layer && (e->layer->xoffset != 0 || e->layer->yoffset != 0);
    for (int k = 0; k < int(keys.size()); ++k) {
        const SequenceKeyframe& key = keys[std::size_t(k)];
        SequenceEvalStack_Push(SequenceEvalEntry::kKey, &key);
        for (const SequenceKeyChannel& ch : key.channels) {
            SequenceEvalStack_Push(SequenceEvalEntry::kChannel, &ch, ch.channel);
            auto it = c.instance->managedInstances.find(SequenceEvalStack_TrackPath());
            CInstance* i =
                it == c.instance->managedInstances.end() ? nullptr : Instance_FindById(it->second.instanceId);
            SequenceEvalStack_Pop();
            if (!i || (i->m_instanceFlags & kInstanceDestroyedOrPending)) continue;
            i->m_instanceFlags |= kInstanceBySequence | 0x20000 | 0x800000;
            // The sequence instance owns what it drives (sequence_instance reads it).
            if (i->m_pSourceObject != c.instance) {
                i->m_pSourceObject = c.instance;
                GC_WriteBarrier(i, c.instance);
            }
            if (k != active) {
                i->m_instanceFlags &= ~kInstanceVisible;
                continue;
            }
            n.instanceId = i->id;
            i->m_instanceFlags |= kInstanceVisible;
            const auto on = [&](int kind) { return ((n.setMask | changed) & Bit(kind)) != 0; };
            if ((i->m_instanceFlags & kInstanceExempt) || on(kParamPosition) || layerOffset)
                i->SetPosition(m[12], m[13]);
            if (on(kParamRotation)) i->SetImageAngle(angle);
            if (on(kParamScale)) {
                i->SetImageXScale(xscale);
                i->SetImageYScale(yscale);
            }
            const std::uint32_t blend = e ? e->blend & 0xFFFFFF : 0xFFFFFF;
            const float alpha = e ? e->alpha : 1;
            if ((n.setMask & Bit(kParamColourMultiply)) || blend != 0xFFFFFF || alpha != 1) {
                float rgb[3] = {n.colourA[0], n.colourA[1], n.colourA[2]};
                if (blend != 0xFFFFFF)
                    for (int j = 0; j < 3; ++j) rgb[j] *= float((blend >> (8 * j)) & 0xFF) / 255.0f;
                std::uint32_t word = 0;
                for (int j = 0; j < 3; ++j) word |= (std::uint32_t(std::int64_t(rgb[j] * 255)) & 0xFF) << (8 * j);
                i->image_blend = word;
                i->image_alpha = alpha * n.colourA[3];
                i->UpdateScaleFlags();
            }
            if (n.setMask & Bit(kParamImageSpeed)) i->image_speed = n.imageSpeed;
            // An image speed track plays a sprite whose frames its own sequence times: the frames
            // it counted, in the sprite sequence, folded by its loop mode, give the image.
            CSequence* own = (n.valueFlags & 4) && n.imageIndexFromSpeed >= 0 && !(n.setMask & Bit(kParamImageIndex))
                                 ? Sprite_GetFrameSequence(i->sprite_index)
                                 : nullptr;
            if (own) {
                float q = n.imageIndexFromSpeed * SpriteSequenceRatio(own, c.sequence), direction = 1;
                Sequence_WrapHead(own, &q, &direction);
                CSequenceBaseTrack* frames = Sequence_SpriteFramesTrack(own);
                i->image_index = float(frames ? Track_FrameAtPosition(frames, q, own->length) : -1);
            }
            if (n.setMask & Bit(kParamImageIndex)) i->image_index = n.imageIndex;
        }
        SequenceEvalStack_Pop();
    }
}

// The particle system of the keyframe under the head runs at the track's world matrix, stepped
// by the sequence (its own drawing and update are off); another keyframe's data makes a new one.
void EvaluateParticleTrack(const TrackEvalContext& c, const CSequenceBaseTrack* t, TrackEvalNode& n,
                           const float world[16]) {
    n.particleSystemId = -1;
    const SequenceKeyChannel* d = FirstChannel(t, c.head, c.sequence->length);
    SequenceEvalStack_Push(SequenceEvalEntry::kTrack, t);
    auto& map = c.instance->particleSystems;
    auto it = map.find(SequenceEvalStack_TrackPath());
    if (it != map.end() && it->second.systemId != -1 && it->second.data != d) {
        ParticleSystem_Destroy(it->second.systemId);
        it->second.systemId = -1;
    }
    if (d && d->asset != -1) {
        if (it == map.end()) it = map.emplace(SequenceEvalStack_TrackPath(), CSequenceInstance::RunSystem{}).first;
        CSequenceInstance::RunSystem& entry = it->second;
        if (entry.systemId == -1) {
            const int layer = c.element && c.element->layer ? c.element->layer->id : -1;
            const CParticleSystemAsset* asset = ParticleSystemAsset_Get(d->asset);
            entry.systemId = asset ? ParticleSystem_Create(asset, layer, false, nullptr, -1)
                                   : ParticleSystem_CreateOnLayer(layer, false, -1);
            if (CParticleSystem* s = ParticleSystem_Find(entry.systemId)) s->autoDraw = s->autoUpdate = false;
        }
        entry.data = d;
    }
    if (it != map.end() && it->second.systemId != -1) {
        const int id = it->second.systemId;
        n.particleSystemId = id;
        ParticleSystem_SetMatrix(id, world);
        if (CParticleSystem* s = c.instance->wrapped ? ParticleSystem_Find(id) : nullptr)
            for (CParticleEmitter* e : s->emitters) {
                if (!e) continue;
                ParticleEmitter_DrawDelay(e);
                if (e->enabled && e->mode == 1 && e->parttype >= 0 && e->delay <= 0)
                    ParticleEmitter_Burst(s, e, e->parttype, e->number);
            }
        ParticleSystem_UpdateOne(id);
    }
    SequenceEvalStack_Pop();
}

bool SequenceOnStack(const CSequence* s) {
    return SequenceEvalStack_Contains(SequenceEvalEntry::kSequence, s);
}

// The nested sequence of the keyframe under the head plays at the key-local head, its tracks'
// nodes hanging under the sequence track's node.
void EvaluateNestedSequence(const TrackEvalContext& c, const CSequenceBaseTrack* t, TrackEvalNode& n,
                            const float world[16], bool force) {
    n.sequenceId = -1;
    const CSequence* outer = c.sequence;
    const int k = NestedKey(c, t);
    if (k < 0) return;
    const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(t);
    const SequenceKeyframe& key = keys[std::size_t(k)];
    const SequenceKeyChannel& ch = key.channels.front();
    CSequence* e = Sequence_Get(ch.asset);
    if (!e || SequenceOnStack(e)) return;
    const float start = key.start;
    float span = Track_KeyLength(keys, k);
    if (std::isinf(span)) span = outer->length - start;
    n.sequenceId = e->index;
    float rate = 1;
    if (outer->playbackSpeed != 0)
        rate = outer->playbackSpeedType == kSequenceSpeedPerSecond ? e->playbackSpeed / outer->playbackSpeed
                                                                   : e->playbackSpeed;
    float a = (std::clamp(c.head, start, start + span) - start) * rate;
    const float b = (std::clamp(c.previousHead, start, start + span) - start) * rate;
    float d = c.previousHead > c.head ? -1.0f : 1.0f;
    Sequence_WrapHead(e, &a, &d);
    SequenceEvalStack_Push(SequenceEvalEntry::kKey, &key);
    SequenceEvalStack_Push(SequenceEvalEntry::kChannel, &ch, ch.channel);
    SequenceEvalStack_Push(SequenceEvalEntry::kSequence, e);
    const TrackEvalContext inner{c.element, e, c.instance, a, b, d};
    Track_Evaluate(inner, &n.firstChild, &n, world, t, e->firstTrack, force);
    SequenceEvalStack_Pop();
    SequenceEvalStack_Pop();
    SequenceEvalStack_Pop();
}

} // namespace sequence_eval

void Track_Evaluate(const TrackEvalContext& c, TrackEvalNode** slot, TrackEvalNode* parent, const float world[16],
                    const CSequenceBaseTrack* parentTrack, const CSequenceBaseTrack* first, bool force) {
    using namespace sequence_eval;
    if (!c.instance || !c.sequence) return;
    for (const CSequenceBaseTrack* t = first; t; t = t->next) {
        // Parameter and disabled tracks have no node: the next track takes the same slot.
        if (SequenceTrack_IsParameter(t->type) || (t->tags & kTrackTagDisabled)) continue;
        SequenceEvalStack_Push(SequenceEvalEntry::kTrack, t);
        TrackEvalNode* n = *slot;
        if (!n) {
            n = c.instance->NewNode();
            n->parent = parent;
            *slot = n;
        }
        // A node left by a track that is no longer evaluated is taken over as it stands.
        n->track = t;
        const bool evaluate = force || c.head != n->lastHead;
        if (evaluate) {
            const std::uint64_t mask = parent ? ~parent->setMask | parent->creationMask : ~std::uint64_t{0};
            EvaluateParameters(t, c.head, c.sequence->length, *n, mask);
            n->lastHead = c.head;
            // The kind's own origin is added once per evaluation, so that it does not pile up.
            AddKindOrigin(c, t, *n);
            if (t->type == kTrackText) TextEffects(*n);
            BuildLocalMatrix(*n, n->matrix);
            if (parent) {
                if (!(parentTrack && (parentTrack->traits & 1))) {
                    n->matrix[12] += parent->xorigin;
                    n->matrix[13] += parent->yorigin;
                }
                MergeWithParent(*n, *parent);
            }
            PublishForDrawing(*n);
        }
        float own[16];
        Matrix_Multiply(own, n->matrix, world);
        if (t->type == kTrackInstance) EvaluateInstanceTrack(c, t, *n, own);
        if (t->type == kTrackSequence) EvaluateNestedSequence(c, t, *n, own, evaluate);
        if (t->type == kTrackParticle) EvaluateParticleTrack(c, t, *n, own);
        if (t->type == kTrackAudio) SequenceAudio_EvaluateTrack(c, t, *n, own);
        if (t->firstSubTrack && t->type != kTrackSequence)
            Track_Evaluate(c, &n->firstChild, n, own, t, t->firstSubTrack, evaluate);
        slot = &n->next;
        SequenceEvalStack_Pop();
    }
}

void TrackEvalNode_BuildLocalMatrix(const TrackEvalValues& values, float out[16]) {
    sequence_eval::BuildLocalMatrix(values, out);
}
