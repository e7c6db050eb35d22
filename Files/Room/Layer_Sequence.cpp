// Sequence elements: an evaluated sequence instance drawn on its layer. The element's transform
// places the sequence; the track tree is walked together with the instance's evaluation tree, and
// each visual track draws by its type (sprites, managed instances, particles, nested sequences,
// text and clip masks, which draw their subject only where their mask drew).
#include "Files/Room/Layer_Draw.h"

#include "Files/Code/InstanceFlags.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/TextItem.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Named, so that its helpers stay apart from the other drawing files of a unity batch.
namespace sequence_draw {

// Comparisons and stencil operations of the clip-mask passes.
constexpr std::uint32_t kCmpEqual = 3, kCmpGreater = 5;
constexpr std::uint32_t kOpKeep = 1, kOpIncrement = 7, kOpDecrement = 8;

// The nesting depth of clip masks being drawn (0: none).
int s_clipDepth = 0;

// What stays the same for one element's whole drawing. Nested sequences are drawn with the same
// context, so the blend, alpha and layer offset of the outer element reach them too. The pointers
// are borrowed for the duration of SequenceElement_Draw.
struct DrawContext {
    const LayerRect* view;
    CLayer* layer;
    CLayerSequenceElement* element;
};

// Takes a copy of the world matrix when constructed. There is no destructor to put it back: code
// that changes the world has to call Restore itself before it leaves.
struct WorldSave {
    float m[16];
    WorldSave() { Matrix_Get(kMatrixWorld, m); }
    void Restore() const { Matrix_Set(kMatrixWorld, m); }
};

// world = left x world
void PreMultiplyWorld(const float left[16]) {
    // Multiplying from the left makes the new transform act first, inside the one already set.
    // That is how a track's matrix ends up within its parent's, and the whole sequence within the
    // element's placement.
    float world[16], out[16];
    Matrix_Get(kMatrixWorld, world);
    Matrix_Multiply(out, left, world);
    Matrix_Set(kMatrixWorld, out);
}

// The element's blend colour times the node's multipliers; alpha likewise, at most 1.
void ItemColour(const DrawContext& c, const TrackEvalNode* node, bool alphaAtLeastZero, std::uint32_t* colour,
                float* alpha) {
    const std::uint32_t blend = c.element->blend;
    std::uint32_t out = 0;
    // The two node multipliers are added before they are applied. A channel of 200 with 0.5 and
    // 0.25 gives 150; with 1 and 1 it would be 400 and is held at 255, so it cannot spill into the
    // next channel's byte.
    for (int ch = 0; ch < 3; ++ch) {
        const float mul = node->colourA[ch] + node->colourB[ch];
        const float v = float((blend >> (8 * ch)) & 0xFF) * mul;
        out |= std::uint32_t(std::clamp(v, 0.0f, 255.0f)) << (8 * ch);
    }
    *colour = out;
    // The upper limit holds for all callers, the lower one only on request: graphics and texts ask
    // for it, while particles are passed a negative alpha as it is.
    float a = std::min(1.0f, (node->colourA[3] + node->colourB[3]) * c.element->alpha);
    if (alphaAtLeastZero) a = std::max(0.0f, a);
    *alpha = a;
}

// A missing sequence counts as length 0, so callers can pass their pointer on untested.
float SequenceLength(const CSequence* s) {
    return s ? s->length : 0;
}

// The frame of a sprite shown by a graphic key at the head.
int GraphicFrame(CSprite* sprite, int spriteIndex, const SequenceKeyframe& key, const TrackEvalNode* node, float head,
                 float previousHead, const CSequence* outer) {
    const int frames = sprite->frameCount;
    // With fewer than two frames there is nothing to choose, and no speed has to be worked out.
    if (frames < 2) return 0;
    // Time since the key began, held within the key: for a key at 10 of length 5, head 12 gives 2
    // and head 20 gives 5.
    const float t = std::clamp(head, key.start, key.start + key.length) - key.start;
    const float outerSpeed = outer ? outer->playbackSpeed : 0;
    CSequence* own = Sprite_GetFrameSequence(spriteIndex);
    float speed;
    if (own) {
        const float gameFps = g_GameHeader.gameSpeed;
        // A speed per game frame is multiplied by the game speed, which makes it a rate per second
        // like the other kind.
        speed =
            own->playbackSpeedType == kSequenceSpeedPerGameFrame ? own->playbackSpeed * gameFps : own->playbackSpeed;
        // The head advances at the outer sequence's speed, so dividing by it gives sprite frames
        // per step of the head: 30 against an outer 60 gives 0.5, and 10 head steps move 5 frames.
        // An outer speed of 0 leaves the speed undivided.
        speed = outerSpeed != 0 ? speed / outerSpeed : speed;
    } else {
        bool perGameFrame = false;
        const float spriteSpeed = Sprite_GetPlaybackSpeed(spriteIndex, &perGameFrame);
        // A sprite without a sequence of its own keeps a speed per game frame as it is; only the
        // other kind is set against the outer speed.
        speed = perGameFrame || outerSpeed == 0 ? spriteSpeed : spriteSpeed / outerSpeed;
    }
    float p = speed * t;
    // An overridden frame position takes the place of the time since the key began, and is scaled
    // by the same speed. A negative value is ignored.
    if ((node->overrides & kEvalFramePosition) && node->frameValue >= 0) p = node->frameValue * speed;
    // An overridden image index beats all of the above and is clamped, not wrapped: index 7 of 4
    // frames shows frame 3.
    if (node->overrides & kEvalImageIndex) return std::clamp(int(node->imageIndex), 0, frames - 1);
    if (own) {
        float direction = previousHead > head ? -1.0f : 1.0f;
        // The position is brought into the sprite's own sequence first, since the frame is then
        // looked up in that sequence's frames track. Without such a track, frame 0 is shown.
        Sequence_WrapHead(own, &p, &direction);
        CSequenceBaseTrack* framesTrack = Sequence_SpriteFramesTrack(own);
        return framesTrack ? Track_FrameAtPosition(framesTrack, p, own->length) : 0;
    }
    // The position is cut to a whole frame and wrapped: 5.7 with 4 frames becomes 5, then frame 1.
    return SequenceFrame_Wrap(int(p), frames);
}

void DrawGraphic(const DrawContext& c, const CSequenceBaseTrack* track, const TrackEvalNode* node, float head,
                 float previousHead, const CSequence* sequence) {
    // A negative index means that no key is active at the head, and nothing is drawn.
    const int k = Track_ActiveKey(track, head, SequenceLength(sequence));
    if (k < 0) return;
    const SequenceKeyframe& key = Track_GetRootKeyframeStore(track)[std::size_t(k)];
    if (key.channels.empty()) return;
    // A graphic key shows the asset of its first channel; further channels are not looked at.
    const int spriteIndex = key.channels.front().asset;
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite) return;
    const int frame = GraphicFrame(sprite, spriteIndex, key, node, head, previousHead, sequence);
    std::uint32_t colour;
    float alpha;
    ItemColour(c, node, true, &colour, &alpha);
    // Nine-slice sprites keep their borders: the track's scale goes to the sprite, not the world.
    float sx = 1, sy = 1;
    // Taken after DrawTracks has multiplied the node's matrix in, so the saved world already
    // contains the track's scale.
    WorldSave saved;
    bool changed = false;
    if (sprite->NineSliceEnabled()) {
        const float* m = node->matrix;
        // The lengths of the matrix's first two rows are the track's scale along x and y, whatever
        // its rotation.
        const float g = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        const float f = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
        // Scales within 0.001 of 1 are left to the world matrix. A scale of 0 is left there too,
        // because the rows are divided by it below.
        if ((std::fabs(g - 1) > 0.001f || std::fabs(f - 1) > 0.001f) && g != 0 && f != 0) {
            float w[16];
            std::memcpy(w, saved.m, sizeof w);
            // The node's matrix was multiplied in from the left, so dividing a row of the world
            // divides the same row of the node's matrix and takes out just the track's scale. At a
            // scale of 2 by 3 the world keeps rotation and position, and the sprite is drawn with
            // sx 2 and sy 3.
            for (int i = 0; i < 4; ++i) {
                w[i] /= g;
                w[4 + i] /= f;
            }
            Matrix_Set(kMatrixWorld, w);
            sx = g;
            sy = f;
            changed = true;
        }
    }
    // The origin is scaled as the sprite is: an originX of 16 at sx 2 gives 32, plus the layer's
    // offset. When the world kept the scale, sx and sy are still 1.
    sprite->Draw(float(frame), float(sprite->originX) * sx + c.layer->xoffset,
                 float(sprite->originY) * sy + c.layer->yoffset, sx, sy, 0, colour, alpha);
    if (changed) saved.Restore();
}

// Visible and live, neither destroyed, deactivated nor waiting for destruction.
bool DrawableInstance(const CInstance* i) {
    // Masking both sets of bits and comparing with the visible bit alone demands that visible is
    // set and that no not-live bit is.
    return (i->m_instanceFlags & (kInstanceNotLive | kInstanceVisible)) == kInstanceVisible;
}

// Draws the instances that the sequence manages for the active key, one for each channel at most.
void DrawInstances(const DrawContext& c, const CSequenceBaseTrack* track, float head, const CSequence* sequence) {
    const int k = Track_ActiveKey(track, head, SequenceLength(sequence));
    if (k < 0) return;
    const SequenceKeyframe& key = Track_GetRootKeyframeStore(track)[std::size_t(k)];
    // The key and the channel go on the evaluation stack because the path built from that stack is
    // the key under which managed instances are stored. Each push needs its pop on the way out, or
    // later lookups would use a wrong path.
    SequenceEvalStack_Push(SequenceEvalEntry::kKey, &key);
    if (CSequenceInstance* inst = SequenceInstance_Get(c.element->sequenceInstance)) {
        // Managed instances carry their own room position.
        WorldSave saved;
        float identity[16];
        Matrix_Identity(identity);
        // Without this the element's and the tracks' transforms would be applied on top of the
        // room position.
        Matrix_Set(kMatrixWorld, identity);
        for (const SequenceKeyChannel& ch : key.channels) {
            SequenceEvalStack_Push(SequenceEvalEntry::kChannel, &ch, ch.channel);
            auto it = inst->managedInstances.find(SequenceEvalStack_TrackPath());
            // The instance is found by id on each draw, so one that is gone by now is passed over.
            CInstance* i = it == inst->managedInstances.end() ? nullptr : Instance_FindById(it->second.instanceId);
            if (i && (i->m_instanceFlags & kInstanceBySequence) && DrawableInstance(i)) {
                // A draw event replaces the default drawing: an object that has one is responsible
                // for its own sprite, and the sprite is drawn here only without one.
                if (i->m_pObject && Object_HasEvent(i->m_pObject, EVENT_DRAW, 0)) {
                    // The current instance is set around the event only, and cleared again before
                    // the next channel.
                    Draw_SetCurrentInstance(i);
                    Event_Perform(i, i, EVENT_DRAW, 0);
                    Draw_SetCurrentInstance(nullptr);
                } else if (CSprite* s = Sprite_Data(i->sprite_index)) {
                    if (i->m_instanceFlags & kInstanceUntransformed)
                        s->DrawForInstanceSimple(i);
                    else
                        s->DrawForInstance(i);
                }
            }
            SequenceEvalStack_Pop();
        }
        saved.Restore();
    }
    SequenceEvalStack_Pop();
}

void DrawParticles(const DrawContext& c, const CSequenceBaseTrack* track, const TrackEvalNode* node) {
    CSequenceInstance* inst = SequenceInstance_Get(c.element->sequenceInstance);
    if (!inst) return;
    SequenceEvalStack_Push(SequenceEvalEntry::kTrack, track);
    auto it = inst->particleSystems.find(SequenceEvalStack_TrackPath());
    // An entry with system id -1 has no system to draw.
    if (it != inst->particleSystems.end() && it->second.systemId != -1) {
        std::uint32_t colour;
        float alpha;
        ItemColour(c, node, false, &colour, &alpha);
        ParticleSystem_Draw(it->second.systemId, colour, alpha);
    }
    SequenceEvalStack_Pop();
}

void DrawText(const DrawContext& c, const CSequenceBaseTrack* track, const TrackEvalNode* node, float head,
              const CSequence* sequence) {
    // The text comes from the first channel of the active key; a key without channels or with an
    // empty text draws nothing.
    const int k = Track_ActiveKey(track, head, SequenceLength(sequence));
    if (k < 0) return;
    const SequenceKeyframe& key = Track_GetRootKeyframeStore(track)[std::size_t(k)];
    if (key.channels.empty() || key.channels.front().text.empty()) return;
    const SequenceKeyChannel& ch = key.channels.front();
    const bool size = node->overrides & kEvalFrameSize;
    // A frame size of -1 by -1 is passed when the node does not override it. The three spacings
    // below fall back to 0 in the same way, each by its own override bit.
    const float fw = size ? node->frameWidth : -1, fh = size ? node->frameHeight : -1;
    const float cs = (node->overrides & kEvalCharSpacing) ? node->charSpacing : 0;
    const float ls = (node->overrides & kEvalLineSpacing) ? node->lineSpacing : 0;
    const float ps = (node->overrides & kEvalParagraphSpacing) ? node->paragraphSpacing : 0;
    std::uint32_t colour;
    float alpha;
    ItemColour(c, node, true, &colour, &alpha);
    // No position is passed: the world matrix that DrawTracks set up places the text.
    TextItem_Render(ch.text.c_str(), ch.font, colour, alpha, int(fw), int(fh), ch.alignment, ch.wrap, ch.wrapMode, cs,
                    ls, ps, node->textEffects.enabled ? &node->textEffects : nullptr, 0);
}

// Declared ahead because the drawing is recursive: DrawTracks can reach a nested sequence, whose
// DrawInstance walks its own tracks with DrawTracks again.
void DrawTracks(const DrawContext& c, const TrackEvalNode* node, float head, float previousHead, float direction,
                const CSequenceBaseTrack* first, const CSequence* sequence);
void DrawInstance(const DrawContext& c, const TrackEvalNode* node, float head, float previousHead, float direction,
                  const CSequence* sequence, bool nested);

void DrawNestedSequence(const DrawContext& c, const CSequenceBaseTrack* track, const TrackEvalNode* node, float head,
                        float previousHead, const CSequence* outer) {
    const int k = Track_ActiveKey(track, head, SequenceLength(outer));
    if (k < 0) return;
    const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(track);
    const SequenceKeyframe& key = keys[std::size_t(k)];
    if (key.channels.empty()) return;
    const SequenceKeyChannel& ch = key.channels.front();
    CSequence* nested = Sequence_Get(ch.asset);
    if (!nested) return;
    // Key, channel and sequence all become part of the path for the tracks inside, which sets them
    // apart from the outer tracks. The three pops at the end match these, whether or not the
    // nested sequence is drawn.
    SequenceEvalStack_Push(SequenceEvalEntry::kKey, &key);
    SequenceEvalStack_Push(SequenceEvalEntry::kChannel, &ch, ch.channel);
    SequenceEvalStack_Push(SequenceEvalEntry::kSequence, nested);
    const float u = key.start, len = Track_KeyLength(keys, k);
    if (u <= head && head < u + len) {
        // How far the nested head moves for one step of the outer head. Nested 30 in an outer
        // sequence of 60 per second gives 0.5; an outer speed per game frame leaves the nested
        // speed undivided, and an outer speed of 0 leaves the rate at 1.
        float rate = 1;
        if (outer && outer->playbackSpeed != 0) {
            rate = nested->playbackSpeed;
            if (outer->playbackSpeedType == kSequenceSpeedPerSecond) rate /= outer->playbackSpeed;
        }
        if (node->overrides & kEvalFramePosition) rate *= node->frameValue;
        // The head is held at one step before the key's end. With a key at 10 of length 5 the last
        // place is 14; head 12 at rate 0.5 gives a nested head of 1.
        const float last = u + len - 1;
        // For a key shorter than 1, last lies before u; the max keeps the upper bound from falling
        // below the lower one, which std::clamp requires.
        float h = (std::clamp(head, u, std::max(u, last)) - u) * rate;
        float ph = (std::clamp(previousHead, u, std::max(u, last)) - u) * rate;
        float dir = head < previousHead ? -1.0f : 1.0f;
        Sequence_WrapHead(nested, &h, &dir);
        // The children of this track's node are the nodes of the nested sequence's tracks. The
        // final true leaves the nested sequence's origin out of the transform.
        DrawInstance(c, node->firstChild, h, ph, dir, nested, true);
    }
    SequenceEvalStack_Pop();
    SequenceEvalStack_Pop();
    SequenceEvalStack_Pop();
}

void SetState(int id, std::uint32_t value) {
    g_RenderStateManager.SetRenderState(id, value);
}
// Only pixels the mask covers count towards the stencil.
void MaskPassStates(std::uint32_t stencilOp) {
    // With reference 0 and a greater-than test, pixels of alpha 0 are discarded and leave the
    // stencil alone. Colour and depth writes are off, so the pass changes nothing but the stencil.
    SetState(kRsAlphaTestEnable, 1);
    SetState(kRsAlphaRef, 0);
    SetState(kRsAlphaFunc, kCmpGreater);
    SetState(kRsColourWriteEnable, 0);
    SetState(kRsZWriteEnable, 0);
    SetState(kRsStencilPass, stencilOp);
}

// The sub-tracks of a mask or subject track, with the first child of its node.
void DrawPart(const DrawContext& c, const CSequenceBaseTrack* part, const TrackEvalNode* partNode, float head,
              float previousHead, float direction, const CSequence* sequence) {
    // Without a mask track no pixel is raised, so the subject's stencil test finds none to draw
    // on.
    if (!part) return;
    SequenceEvalStack_Push(SequenceEvalEntry::kTrack, part);
    WorldSave saved;
    // A disabled part has no node. DrawTracks is then given a null node and skips all of the
    // part's tracks, so a disabled mask hides the subject as a missing one does.
    if (partNode) PreMultiplyWorld(partNode->matrix);
    DrawTracks(c, partNode ? partNode->firstChild : nullptr, head, previousHead, direction, part->firstSubTrack,
               sequence);
    saved.Restore();
    SequenceEvalStack_Pop();
}

void DrawClipMask(const DrawContext& c, const CSequenceBaseTrack* track, const TrackEvalNode* node, float head,
                  float previousHead, float direction, const CSequence* sequence) {
    // 1. The mask and the subject, each with its node (sub-tracks pair with the node's children).
    const CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    const TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
    // Tracks and nodes are two lists walked side by side. The node advances only past tracks that
    // own one; stepping it for a parameter or disabled track would pair all later tracks with the
    // wrong nodes.
    const TrackEvalNode* n = node->firstChild;
    for (const CSequenceBaseTrack* t = track->firstSubTrack; t; t = t->next) {
        const bool ownsNode = !SequenceTrack_IsParameter(t->type) && !(t->tags & kTrackTagDisabled);
        // The first mask and the first subject are used; further ones are passed over.
        if (t->type == kTrackClipMaskMask && !mask) {
            mask = t;
            maskNode = ownsNode ? n : nullptr;
        } else if (t->type == kTrackClipMaskSubject && !subject) {
            subject = t;
            subjectNode = ownsNode ? n : nullptr;
        }
        if (ownsNode && n) n = n->next;
    }
    const int k = s_clipDepth;
    const bool outermost = k == 0;
    // Vertices batched so far belong to the states in force now, so they have to go out before any
    // state changes. The flushes after each pass are there for the same reason.
    VertexBuilder_Flush();
    // 2. Everything changed here comes back at the outermost mask.
    if (outermost) g_RenderStateManager.PushState();
    // 3. Mask pass 1: the mask's covered pixels raise the stencil from k to k + 1.
    MaskPassStates(kOpIncrement);
    SetState(kRsStencilEnable, 1);
    // Testing for exactly k does two things: a nested mask counts only where the outer mask
    // already raised the stencil, and overlapping parts of one mask raise a pixel once, since it
    // then holds k + 1 and fails the test.
    SetState(kRsStencilFunc, kCmpEqual);
    SetState(kRsStencilRef, std::uint32_t(k));
    // While the mask is being drawn, a clip mask among its tracks takes k + 1 as its base. Not
    // being outermost, it neither pushes nor pops the render state.
    s_clipDepth = k + 1;
    DrawPart(c, mask, maskNode, head, previousHead, direction, sequence);
    VertexBuilder_Flush();
    s_clipDepth = k;
    // 4. Colour, depth writes and the alpha test as they were, for the subject.
    if (outermost)
        for (int id : {kRsColourWriteEnable, kRsZWriteEnable, kRsAlphaTestEnable, kRsAlphaRef, kRsAlphaFunc})
            SetState(id, g_RenderStateManager.PeekPrevState(id));
    // 5. The subject, only where the mask drew.
    SetState(kRsStencilRef, std::uint32_t(k + 1));
    // The subject leaves the stencil as it is, so overlapping parts of it all pass the test, and
    // the second mask pass finds the values it has to lower.
    SetState(kRsStencilPass, kOpKeep);
    DrawPart(c, subject, subjectNode, head, previousHead, direction, sequence);
    VertexBuilder_Flush();
    // 6. Mask pass 2: the mask again, lowering the stencil back to k.
    MaskPassStates(kOpDecrement);
    s_clipDepth = k + 1;
    // The test is still for k + 1, so each raised pixel is lowered once and then fails. The same
    // head and nodes as in the first pass make the mask cover the same pixels.
    DrawPart(c, mask, maskNode, head, previousHead, direction, sequence);
    VertexBuilder_Flush();
    s_clipDepth = k;
    // 7. The states of before the outermost mask.
    if (outermost) g_RenderStateManager.PopState(false);
}

// Called with the track on the evaluation stack and its matrix already in the world. It draws what
// the track itself shows; DrawTracks visits the sub-tracks afterwards.
void DrawTrack(const DrawContext& c, const CSequenceBaseTrack* t, const TrackEvalNode* node, float head,
               float previousHead, float direction, const CSequence* sequence) {
    switch (t->type) {
        case kTrackGraphic:
            DrawGraphic(c, t, node, head, previousHead, sequence);
            break;
        case kTrackInstance:
            DrawInstances(c, t, head, sequence);
            break;
        case kTrackParticle:
            DrawParticles(c, t, node);
            break;
        case kTrackSequence:
            DrawNestedSequence(c, t, node, head, previousHead, sequence);
            break;
        case kTrackText:
            DrawText(c, t, node, head, sequence);
            break;
        case kTrackClipMask:
            DrawClipMask(c, t, node, head, previousHead, direction, sequence);
            break;
        default:
            // Audio, group and sprite-frames tracks draw nothing of their own.
            break;
    }
}

void DrawTracks(const DrawContext& c, const TrackEvalNode* node, float head, float previousHead, float direction,
                const CSequenceBaseTrack* first, const CSequence* sequence) {
    // For the tracks graphic, parameter, graphic with two nodes, the first graphic takes node 1,
    // the parameter none and the second graphic node 2.
    for (const CSequenceBaseTrack* t = first; t; t = t->next) {
        const bool parameter = SequenceTrack_IsParameter(t->type);
        const bool disabled = t->tags & kTrackTagDisabled;
        // Invisible tracks still own their node; parameter and disabled tracks own none.
        const TrackEvalNode* own = parameter || disabled ? nullptr : node;
        if (!parameter && !disabled) node = node ? node->next : nullptr;
        // An invisible track is left out with all its sub-tracks, but only after the node has
        // moved on. A track for which no node is left is skipped too.
        if (!own || (t->tags & kTrackTagInvisible)) continue;
        // Mask and subject tracks are drawn by their clip mask.
        if (t->type == kTrackClipMaskMask || t->type == kTrackClipMaskSubject) continue;
        SequenceEvalStack_Push(SequenceEvalEntry::kTrack, t);
        WorldSave saved;
        PreMultiplyWorld(own->matrix);
        DrawTrack(c, t, own, head, previousHead, direction, sequence);
        // Drawn while the parent's matrix is still in the world, so the transforms add up down the
        // tree, and after the parent, so sub-tracks come later in the draw order.
        DrawTracks(c, own->firstChild, head, previousHead, direction, t->firstSubTrack, sequence);
        saved.Restore();
        SequenceEvalStack_Pop();
    }
}

void DrawInstance(const DrawContext& c, const TrackEvalNode* node, float head, float previousHead, float direction,
                  const CSequence* sequence, bool nested) {
    // Only the outermost sequence is shifted by its origin; a nested one is placed by its track
    // alone.
    const bool origin = !nested && (sequence->originX != 0 || sequence->originY != 0);
    WorldSave saved;
    if (origin) {
        float t[16];
        Matrix_Identity(t);
        // Moves the sequence's origin to 0, 0, so the element's scale and rotation turn about that
        // point.
        t[12] = -sequence->originX;
        t[13] = -sequence->originY;
        PreMultiplyWorld(t);
    }
    DrawTracks(c, node, head, previousHead, direction, sequence->firstTrack, sequence);
    if (origin) saved.Restore();
}

} // namespace sequence_draw

// Brings any position into 0 to frames - 1, from both sides. With 4 frames, 9 gives 1, -1 gives 3
// and -4 gives 0; without frames the result is 0.
int SequenceFrame_Wrap(int position, int frames) {
    if (frames <= 0) return 0;
    if (position < 0) {
        const int m = (-position) % frames;
        // An exact multiple leaves m at 0 and must give 0, because frames - 0 would be one past
        // the last frame.
        return m < 1 ? m : frames - m;
    }
    return position >= frames ? position % frames : position;
}

void SequenceElement_Draw(const LayerRect& view, CLayer* layer, CLayerSequenceElement* element) {
    if (!element) return;
    // 1. Up to date for drawing; the head does not move.
    SequenceInstance_Update(element, true);
    // 2. The instance and its sequence.
    CSequenceInstance* inst = SequenceInstance_Get(element->sequenceInstance);
    CSequence* sequence = inst ? Sequence_Get(inst->sequenceIndex) : nullptr;
    // Without a sequence or an evaluated node tree there is nothing to pair the tracks with, and
    // nothing is drawn.
    if (!sequence || !inst->evalRoot) return;
    // 3. Scale, then rotate, then move to the element's position.
    const bool placed =
        element->x != 0 || element->y != 0 || element->angle != 0 || element->xscale != 1 || element->yscale != 1;
    sequence_draw::WorldSave saved;
    // An element at 0, 0 with no rotation and scale 1 would multiply by the identity, so the world
    // is left untouched.
    if (placed) {
        float m[16], r[16], tmp[16];
        Matrix_Identity(m);
        m[0] = element->xscale;
        m[5] = element->yscale;
        Matrix_BuildRotationZ(r, element->angle);
        Matrix_Multiply(tmp, m, r);
        // The product of scale and rotation has no translation yet, so adding the position here
        // leaves it unscaled and unrotated: at x 100 and scale 2, without rotation, a point at 10
        // lands on 120.
        tmp[12] += element->x;
        tmp[13] += element->y;
        sequence_draw::PreMultiplyWorld(tmp);
    }
    // 4. The tracks, inside the sequence on the evaluation stack.
    const sequence_draw::DrawContext c{&view, layer, element};
    // The root of every path built during this drawing, so it has to be on the stack before the
    // first track.
    SequenceEvalStack_Push(SequenceEvalEntry::kSequence, sequence);
    sequence_draw::DrawInstance(c, inst->evalRoot, inst->head, inst->previousHead, inst->direction, sequence, false);
    SequenceEvalStack_Pop();
    // 5. The world of before.
    if (placed) saved.Restore();
}
