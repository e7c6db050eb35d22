// Sections:
//   Life             creation, copies, the skin object's references
//   Tracks           animations on tracks, mixes, track frames and queries
//   Posing           frames to animation time, bounds, the animation's events
//   Skins            skins by name or object, custom attachments, slot attachments and colours
//   Bounds           box and polygon queries, the collision tests and the slot search
#include "Files/Sprite/Skeleton_Instance.h"

#include "Files/Code/Compare.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Plays animations on one skeleton, poses it, and answers skin, attachment and collision queries.
// Init builds the pose, the mix table and the track state over borrowed skeleton data. Track calls
// choose what plays; UpdatePose turns a frame number into a step of track time, applies the tracks
// and refreshes the bounds, which the collision tests then read relative to the origin. Changes
// that must show at an unchanged frame set dirty. The two globals tell the event listener which
// instance receives animation events and whether a repeated pose stays quiet.
CInstance* g_SkeletonDrawCurrentInstance = nullptr;
// UpdatePose sets this when the current instance is posed again at the frame whose events were
// already sent; OnStateEvent reads it.
bool g_SkeletonEventsSuppressed = false;

namespace {
constexpr int kOtherAnimationUpdate = 58, kOtherAnimationEvent = 59;
constexpr double kSkeletonPi = 3.1415927410125732;

// The second fmod is needed because fmod keeps the sign: with length 10, -3 gives -3, then 7, and
// 23 gives 3. A length of 0 or less returns the frame as it came, so nothing is divided by zero.
float WrapFrame(float a, float length) {
    if (length <= 0 || (a >= 0 && a < length)) return a;
    return std::fmod(std::fmod(a, length) + length, length);
}

// The fraction is cut, so 59.9 counts as 59, and a rate that is not above 0 becomes 0. The track
// frame methods use this whole rate; UpdatePose works with the uncut one.
int IntegerFps() {
    const double fps = Skeleton_GameFps();
    return fps > 0 ? int(fps) : 0;
}

void OnStateEvent(SkeletonAnimState* state, int kind, SkeletonTrackEntry* entry, const SkeletonEvent* event) {
    CInstance* self = g_SkeletonDrawCurrentInstance;
    // Without a current drawing instance there is nobody to receive the event, so poses made
    // outside such a draw or update send none.
    if (kind != kSkeletonEventFired || !event || !self || g_SkeletonEventsSuppressed || !state) return;
    auto* map = new CDS_Map();
    // The text keyed on the timeline wins; an empty one falls back to the text of the event's
    // definition.
    const char* text = !event->stringValue.empty() ? event->stringValue.c_str() : event->data->stringValue.c_str();
    map->AddByName("name", 0, event->data->name.c_str());
    map->AddByName("track", entry ? entry->trackIndex : 0, nullptr);
    map->AddByName("integer", event->intValue, nullptr);
    map->AddByName("float", event->floatValue, nullptr);
    map->AddByName("string", 0, text);
    const int id = DsMap_Insert(map);
    // The event's code can lead to another animation event, so the outer map's number is kept and
    // put back afterwards.
    const std::int32_t saved = g_EventDataMap;
    g_EventDataMap = id;
    Event_Perform(self, self, EVENT_OTHER, kOtherAnimationEvent);
    {
        // The map lives just as long as the event: it is destroyed here under the lock, so code
        // that keeps its number holds a dead one.
        DsMutex_Guard hold;
        Ds_DestroyMap(id);
    }
    // If the saved number equals the new one, it was a stale number used again and now names the
    // map just destroyed, so -1 takes its place.
    g_EventDataMap = saved == id ? -1 : saved;
}
} // namespace

double Skeleton_GameFps() {
    return FrameTimer_GetFPS(&g_MainFrameTimer);
}

void Skeleton_ResetSlotsToSetup(SkeletonPose& skeleton) {
    skeleton.SetSlotsToSetupPose();
}

// ---------------------------------------------------------------------------------------------
// Life

CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* s) : sprite(s) {
    // A null sprite, or one without data, leaves skeleton and state null; the methods test for
    // that rather than rely on a finished set-up.
    if (s && s->data) Init(s->data.get());
}

CSkeletonInstance::~CSkeletonInstance() {
    ReleaseSkinObject();
}

void CSkeletonInstance::Init(const SkeletonData* d) {
    // The order matters. The skin object is released while the skeleton still exists, because its
    // skin pointer must be cleared too, and state goes before stateData, whose pointer it was
    // built with.
    ReleaseSkinObject();
    state.reset();
    stateData.reset();
    skeleton.reset();
    customs.clear();
    data = d;
    currentAnimation = nullptr;
    if (!d) return;
    skeleton = std::make_unique<SkeletonPose>(d);
    stateData = std::make_unique<SkeletonStateData>(d);
    state = std::make_unique<SkeletonAnimState>(stateData.get());
    state->rendererObject = this;
    state->listener = OnStateEvent;
    skeleton->skin = nullptr;
    // Null names ask for the first animation and the default skin. A skeleton with no animations
    // keeps an empty track 0, and its track length is then 0.
    if (!d->animations.empty()) SetAnimation(nullptr, true, nullptr);
    SetSkinByName(nullptr);
}

void CSkeletonInstance::ReleaseSkinObject() {
    if (!skinObject) return;
    // The pose's skin points into the object's data, which the release may free, so the pointer is
    // cleared first.
    if (skeleton) skeleton->skin = nullptr;
    SkeletonSkin_Release(skinObject);
    skinObject = nullptr;
}

void CSkeletonInstance::CopyFrom(const CSkeletonInstance& other) {
    sprite = other.sprite;
    // Init wipes this state, so other must be a different object. The steps after it follow an
    // order: skin, then customs, then slots, because the slots are looked up by name among the
    // first two.
    Init(other.data);
    if (!skeleton) return;
    // Track 0 plays what the other's plays.
    const SkeletonTrackEntry* theirs = other.state ? other.state->GetCurrent(0) : nullptr;
    // The animation is found by name and started afresh and looping. Higher tracks and the other's
    // track times are not carried over; the frame passed to UpdatePose below sets the position.
    if (theirs && theirs->animation && data->FindAnimation(theirs->animation->name) >= 0)
        SetAnimation(theirs->animation->name.c_str(), true, nullptr);
    if (other.skinObject) {
        skinObject = other.skinObject;
        // Both states now share the object, and each gives back its own reference in
        // ReleaseSkinObject.
        SkeletonSkin_Retain(skinObject);
        if (skeleton->skin != SkeletonSkin_Data(skinObject)) {
            skeleton->skin = SkeletonSkin_Data(skinObject);
            Skeleton_ResetSlotsToSetup(*skeleton);
        }
    } else {
        const std::string name = other.GetSkinName();
        if (!name.empty() && GetSkinName() != name) SetSkinByName(name.c_str());
    }
    // Customs are rebuilt, not shared, since each owns its atlas and attachment; the copy stays
    // valid when the other removes or replaces one.
    for (const auto& c : other.customs) {
        const SkeletonAttachment& a = *c.attachment;
        const SkeletonAtlasRegion& r = c.atlas->regions[0];
        AddCustomAttachment(c.name.c_str(), c.atlas->pages[0].name.c_str(), c.textureId, a.width, a.height, r.u, r.v,
                            r.u2, r.v2, a.x, a.y, a.scaleX, a.scaleY, a.rotation, a.colour, false);
    }
    // Slots are set by name, so that a custom's pointer comes from this state's list and not from
    // the other's. A slot empty in the other is not cleared here; DrawInstance does that itself.
    if (other.skeleton)
        for (std::size_t i = 0; i < other.skeleton->slots.size() && i < skeleton->slots.size(); ++i) {
            const SkeletonAttachment* a = other.skeleton->slots[i].attachment;
            if (a) SetSlotAttachment(other.skeleton->slots[i].data->name.c_str(), a->name.c_str(), false);
        }
    // The mixes arrive after the animation was set, so they do not affect that switch, only later
    // ones.
    if (other.stateData) stateData->mixes = other.stateData->mixes;
    drawBounds = other.drawBounds;
    const float sx = other.skeleton ? other.skeleton->bones[0].scaleX : 1;
    const float sy = other.skeleton ? other.skeleton->bones[0].scaleY : 1;
    // No instance is passed, so making a copy runs no animation update event.
    UpdatePose(other.frame, sx, sy, other.angle, nullptr, nullptr);
    // With no direction remembered, the next frame change is taken as a plain step and not as a
    // wrap past the end.
    direction = 0;
    dirty = false;
}

// ---------------------------------------------------------------------------------------------
// Tracks

bool CSkeletonInstance::SetTrackAnimation(const char* name, int track, bool loop, CInstance* instance) {
    // The result is true only when track 0 takes a new entry with a mix time. False covers a bad
    // track, an unknown name, a higher track and an immediate switch alike, so it does not mean
    // failure.
    if (!data || !state || track < 0 || track >= kSkeletonMaxTracks) return false;
    const SkeletonAnimationData* anim = nullptr;
    // A null name means the first animation, but on track 0 only; on a higher track it changes
    // nothing.
    if (name) {
        const int i = data->FindAnimation(name);
        anim = i >= 0 ? &data->animations[i] : nullptr;
    } else if (track == 0 && !data->animations.empty()) {
        anim = &data->animations[0];
    }
    if (!anim) return false;
    const SkeletonTrackEntry* current = state->GetCurrent(track);
    // When the mix table gives 0 for this pair, the track is emptied first, so the new animation
    // does not follow directly on the old one.
    if (current && current->animation && stateData->GetMix(current->animation, anim) == 0) {
        state->SetEmptyAnimation(track, 0);
        if (instance && instance->image_speed == 0) state->Update(0.001f);
    }
    SkeletonTrackEntry* entry = state->SetAnimation(track, anim, loop);
    // Track 0 alone drives currentAnimation and the frame count; higher tracks play on top and
    // leave them untouched.
    if (track != 0 || !entry) return false;
    currentAnimation = anim;
    // An immediate switch starts at frame 0 and forces the next pose. With a mix the frame is
    // kept, so the old animation can blend out from where it stands.
    if (entry->mixDuration == 0) {
        frame = 0, dirty = true;
        return false;
    }
    return true;
}

bool CSkeletonInstance::SetAnimation(const char* name, bool loop, CInstance* instance) {
    return SetTrackAnimation(name, 0, loop, instance);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
    if (stateData && from && to) stateData->SetMix(from, to, duration);
}

void CSkeletonInstance::ClearTrack(int track, bool mixOut, float duration) {
    if (!state || track < 0 || std::size_t(track) >= state->tracks.size()) return;
    // Mixing out blends the track to an empty animation over the duration, while clearing drops
    // its entry at once.
    if (mixOut)
        state->SetEmptyAnimation(track, duration);
    else
        state->ClearTrack(track);
}

float CSkeletonInstance::FrameRate(const CSprite* s) const {
    // A speed type other than 1 takes the sprite's speed as frames per second; type 1, or no
    // sprite, uses the game's rate.
    if (s && s->playbackSpeedType != 1) return s->playbackSpeed;
    return float(Skeleton_GameFps());
}

float CSkeletonInstance::TrackLength(const CSprite* s) const {
    const SkeletonTrackEntry* e = state ? state->GetCurrent(0) : nullptr;
    // The length is in frames: 2 seconds at 30 per second give 60. The 0 for an empty track tells
    // UpdatePose that there is nothing to wrap against.
    return e && e->animation ? e->animation->duration * FrameRate(s) : 0;
}

float CSkeletonInstance::GetAnimationFrames(const CSprite* s, int track) const {
    const SkeletonTrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && e->animation ? e->animation->duration * FrameRate(s) : 0;
}

float CSkeletonInstance::GetTrackFrame(int track) const {
    const SkeletonTrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    if (!e || !e->animation) return 0;
    const int fps = IntegerFps();
    // Track time keeps growing over loops, so it is wrapped: 2.5 seconds of a 2 second animation
    // at 60 fps is 150 within 120, hence frame 30.
    return WrapFrame(e->trackTime * float(fps), float(fps) * e->animation->duration);
}

void CSkeletonInstance::SetTrackFrame(int track, float f) {
    SkeletonTrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    const int fps = IntegerFps();
    // A frame that is not finite would put a NaN into the track time and from there into the pose,
    // and a rate of 0 would divide by zero below.
    if (!e || !e->animation || fps <= 0 || !std::isfinite(f)) return;
    // The reverse of GetTrackFrame: at 60 fps, frame 130 of a 2 second animation wraps to 10 and
    // gives a sixth of a second.
    e->trackTime = WrapFrame(f, float(fps) * e->animation->duration) / float(fps);
    // The animation's events start over from the new time.
    e->lastTime = e->trackTime;
    // The instance's frame does not change here, so without this UpdatePose would see nothing to
    // do and the new time would not show.
    dirty = true;
}

bool CSkeletonInstance::IsTrackFinished(int track) const {
    const SkeletonTrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    // A looping track is never finished, however far its time has run.
    return e && e->animation && !e->loop && e->trackTime >= e->animation->duration;
}

bool CSkeletonInstance::IsTrackLooping(int track) const {
    const SkeletonTrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && e->loop;
}

std::string CSkeletonInstance::GetTrackAnimationName(int track) const {
    const SkeletonTrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && e->animation ? e->animation->name : std::string();
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
    const int i = data && name ? data->FindAnimation(name) : -1;
    if (i < 0) {
        g_DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return data->animations[i].duration;
}

int CSkeletonInstance::GetAnimationLengthFrames(const char* name) const {
    const int i = data && name ? data->FindAnimation(name) : -1;
    if (i < 0) {
        g_DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    // Rounded to the nearest whole frame: 0.99 seconds at 30 fps is 29.7, plus 0.5 and cut gives
    // 30.
    return int(float(IntegerFps()) * data->animations[i].duration + 0.5f);
}

bool CSkeletonInstance::GetEventFrames(const char* animation, const char* event, std::vector<float>& out) const {
    // Emptied before the checks, so a caller gets no old frames on failure; true means at least
    // one frame was found.
    out.clear();
    const int i = data && animation ? data->FindAnimation(animation) : -1;
    const char* a = animation ? animation : "";
    if (i < 0) {
        g_DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", a);
        return false;
    }
    const SkeletonAnimationData& anim = data->animations[i];
    if (anim.timelines.empty()) {
        g_DebugConsole->Output("WARNING: Animation \"%s\" has no timelines\n", a);
        return false;
    }
    // Only the first event timeline is searched.
    const auto t = std::find_if(anim.timelines.begin(), anim.timelines.end(),
                                [](const SkeletonTimeline& t) { return t.kind == kTimelineEvent; });
    if (t == anim.timelines.end()) {
        g_DebugConsole->Output("WARNING: Could not find any events in animation \"%s\"\n", a);
        return false;
    }
    const double fps = Skeleton_GameFps();
    // A null event name matches nothing and ends in the warning below. Frames keep their fraction:
    // 0.51 seconds at 60 fps gives 30.6.
    for (const SkeletonEvent& e : t->events)
        if (event && e.data->name == event) out.push_back(float(fps * e.time));
    if (out.empty()) {
        g_DebugConsole->Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                               event ? event : "", a);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Posing

bool CSkeletonInstance::UpdatePose(float a, float sx, float sy, float ang, CInstance* instance, const CSprite* s) {
    if (!skeleton) return false;
    // Steps within the compare epsilon do not count as a new frame, so rounding noise causes no
    // new pose.
    const bool changed = std::fabs(frame - a) > g_CompareEpsilon;
    bool result = false;
    // Pose and bounds are kept between calls and redone when the frame, scale or angle differs or
    // something set dirty; repeated collision tests with the same arguments therefore cost little.
    if (dirty || changed || skeleton->scaleX != sx || skeleton->scaleY != sy || ang != angle) {
        if (!s && instance) s = Sprite_Data(instance->sprite_index);
        const float F = FrameRate(s), L = TrackLength(s);
        if (g_SkeletonDrawCurrentInstance) {
            // Posing the same frame again for the current instance must not send its events twice.
            // A dirty state sends them again, because the animation or track time may have changed
            // under that frame.
            if (!dirty && eventFrame == a) {
                g_SkeletonEventsSuppressed = true;
            } else {
                eventFrame = a;
                g_SkeletonEventsSuppressed = false;
            }
        }
        // A length of 0 leaves no frame span to measure a step in, so the state is moved on by one
        // whole second.
        if (dirty && L == 0) {
            state->Update(1);
        } else if (changed && frame != a) {
            // A change under half the length is a real move and sets the direction; a larger one
            // is taken as a jump or wrap and gives 0. With L = 60, 10 to 12 gives 1, while 58 to 2
            // gives 0.
            const int newDirection = 0.5f * L > std::fabs(a - frame) ? (a > frame ? 1 : -1) : 0;
            float start = frame, target = a;
            // Playing forward, a smaller frame means the loop came round: from 58 to 2 with L = 60
            // the target becomes 62, a step of 4 frames and not of -56.
            if (direction > 0 && frame > a) target = a + L;
            // The same for backward play: from 2 to 58 the start becomes 62, a step of -4 frames.
            if (direction < 0 && a > frame) start = frame + L;
            const float delta = (target - start) / F;
            if (!std::isfinite(delta)) {
                // A frame rate of 0 moves the tracks nowhere (an endless step would leave their
                // times no number).
            } else if (delta < 0) {
                // A backward step is taken by hand on each track, and the state is then updated
                // with 0, so that it is given no negative time.
                for (SkeletonTrackEntry* e : state->tracks) {
                    if (!e) continue;
                    e->trackTime += delta;
                    // What it mixes from moves back too, no earlier than its start.
                    for (SkeletonTrackEntry* m = e; m->mixingFrom; m = m->mixingFrom) {
                        m->mixingFrom->trackTime =
                            std::max(0.0f, m->mixingFrom->trackTime + delta * m->mixingFrom->timeScale);
                        // Mix time grows even while the animation runs backward, so a mix still
                        // comes to its end.
                        m->mixTime += std::fabs(delta);
                    }
                    if (e->trackTime < 0) {
                        const float d = e->animation ? e->animation->duration : 0;
                        // A looping track goes on from its end: -0.5 in a 2 second animation
                        // becomes 1.5. One that does not loop stops at 0.
                        e->trackTime = e->loop && d > 0 ? d - std::fmod(-e->trackTime, d) : 0;
                    }
                }
                state->Update(0);
            } else {
                state->Update(delta);
            }
            // The wrapped frame is kept, so the next step is measured from within the animation.
            frame = WrapFrame(a, L);
            direction = newDirection;
        } else if (dirty && a == frame) {
            // A zero step lets the state take in newly set animations without moving their time.
            state->Update(0);
        }
        state->Apply(*skeleton);
        // The skeleton is posed at the origin and left unturned by angle, so one pose serves any
        // position; drawing adds the position, and the collision tests subtract it.
        skeleton->x = skeleton->y = 0;
        skeleton->scaleX = sx, skeleton->scaleY = sy;
        dirty = false;
        angle = ang;
        result = true;
    } else if (!instance) {
        // Nothing changed and there is no instance to notify, so the bounds of the last pose still
        // hold.
        return false;
    }
    // The update event runs after the tracks are applied and before the bounds are worked out, so
    // bones moved by its code count in both the boxes and the world transform. It runs on each
    // call with such an instance, even when the pose was not redone.
    if (instance && instance->ObjectKind() == OBJECT_KIND_INSTANCE)
        Event_Perform(instance, instance, EVENT_OTHER, kOtherAnimationUpdate);
    UpdateBounds();
    return result;
}

bool CSkeletonInstance::UpdatePoseForInstance(CInstance* instance) {
    // The waiting frame step is added once and cleared, so the next call does not count it again.
    const float f = instance->GetImageIndex() + instance->m_pendingFrameDelta;
    instance->m_pendingFrameDelta = 0;
    CInstance* saved = g_SkeletonDrawCurrentInstance;
    // Animation events raised during the pose go to this instance. The former value is put back
    // because this can run inside another instance's draw.
    g_SkeletonDrawCurrentInstance = instance;
    // The null instance keeps the animation update event from running here; DrawFrame passes the
    // instance and so runs it.
    const bool posed = UpdatePose(f, instance->image_xscale, instance->image_yscale, instance->image_angle, nullptr,
                                  Sprite_Data(instance->sprite_index));
    g_SkeletonDrawCurrentInstance = saved;
    return posed;
}

void CSkeletonInstance::UpdateBounds() {
    if (!skeleton) return;
    // The bones' world transforms must be current before the boxes are measured from them.
    skeleton->UpdateWorldTransform();
    bounds.Update(*skeleton);
    // Both sets are kept: bounds without the angle, for the quick test in CollideEllipse, and
    // rotatedBounds for the other tests and the outline.
    rotatedBounds.boxes = bounds.boxes;
    rotatedBounds.polygons = bounds.polygons;
    if (angle == 0) {
        rotatedBounds.minX = bounds.minX, rotatedBounds.minY = bounds.minY;
        rotatedBounds.maxX = bounds.maxX, rotatedBounds.maxY = bounds.maxY;
        return;
    }
    // The angle is negated because y grows downward: at 90 degrees a corner at (1, 0) goes to (0,
    // -1), which is up on the screen.
    const double theta = -double(angle) * kSkeletonPi / 180;
    const float c = float(std::cos(theta)), s = float(std::sin(theta));
    for (std::vector<float>& p : rotatedBounds.polygons)
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
            const float x = p[i], y = p[i + 1];
            p[i] = x * c - y * s, p[i + 1] = x * s + y * c;
        }
    // The box is worked out anew, since the one of the unturned corners no longer fits.
    rotatedBounds.UpdateBox();
}

// ---------------------------------------------------------------------------------------------
// Skins

void CSkeletonInstance::SetSkinObject(CSkeletonSkin* skin) {
    // The skin already in use returns early, which keeps the slots as they are and takes no second
    // reference.
    if (!skeleton || !skin || SkeletonSkin_Data(skin) == skeleton->skin) return;
    ReleaseSkinObject();
    skinObject = skin;
    SkeletonSkin_Retain(skin);
    skeleton->skin = SkeletonSkin_Data(skin);
    // The slots still hold attachments found through the former skin, so they are set up again
    // under the new one.
    Skeleton_ResetSlotsToSetup(*skeleton);
}

void CSkeletonInstance::SetSkinByName(const char* name) {
    if (!skeleton) return;
    // The object goes even when the wanted name is the same; that clears the skin, so the name
    // test below does not stop the change.
    ReleaseSkinObject();
    std::string wanted;
    if (name) {
        wanted = name;
    } else {
        if (!data->DefaultSkin()) return;
        wanted = data->DefaultSkin()->name;
    }
    // Choosing the skin in use again leaves the slots alone, including attachments set by hand.
    if (skeleton->skin && skeleton->skin->name == wanted) return;
    const int i = data->FindSkin(wanted);
    // An unknown name keeps the current skin, yet the slots are still reset.
    if (i >= 0) skeleton->skin = &data->skins[i];
    Skeleton_ResetSlotsToSetup(*skeleton);
}

std::string CSkeletonInstance::GetSkinName() const {
    return skeleton && skeleton->skin ? skeleton->skin->name : std::string();
}

void CSkeletonInstance::AddCustomAttachment(const char* name, const char* pageName, int textureId, float width,
                                            float height, float u, float v, float u2, float v2, float x, float y,
                                            float xscale, float yscale, float rotation, const SkeletonColour& colour,
                                            bool replace) {
    if (!skeleton || !name) return;
    int index = -1;
    for (std::size_t i = 0; i < customs.size(); ++i)
        if (customs[i].name == name) index = int(i);
    if (index >= 0 && !replace) {
        Error_Report("Custom attachment with name '%s' already exists", name);
        index = -1;
    }
    Custom c;
    c.name = name, c.textureId = textureId;
    // A custom carries its own atlas of one page and one region. These sit on the heap, so the
    // pointers taken between them below stay valid when c is moved into the list or the list
    // grows.
    c.atlas = std::make_unique<SkeletonAtlas>();
    c.atlas->pages.emplace_back();
    SkeletonAtlasPage& page = c.atlas->pages[0];
    page.name = pageName ? pageName : name;
    if (TextureRecord* t = GR_Texture_GetForDraw(textureId, false, false, false, true))
        page.width = t->width, page.height = t->height;
    c.atlas->regions.emplace_back();
    SkeletonAtlasRegion& region = c.atlas->regions[0];
    region.name = name, region.pageRef = &page;
    region.width = int(width), region.height = int(height);
    region.u = u, region.v = v, region.u2 = u2, region.v2 = v2;
    c.attachment = std::make_unique<SkeletonAttachment>();
    SkeletonAttachment& a = *c.attachment;
    a.kind = kAttachmentRegion, a.name = name, a.path = name, a.region = &region, a.colour = colour;
    a.width = width, a.height = height, a.x = x, a.y = y, a.scaleX = xscale, a.scaleY = yscale, a.rotation = rotation;
    // Offsets and texture coordinates are derived from the size, placement and region, so these
    // calls come after all of those are filled in.
    a.UpdateRegionOffsets();
    a.UpdateUvs();
    // The page's texture belongs to whoever made it; the page record is the custom's own.
    c.page = std::make_unique<SkeletonPageTexture>();
    c.page->textureId = textureId, c.page->borrowed = true;
    page.rendererObject = c.page.get();
    if (index >= 0) {
        // Slots are turned to the new attachment before the assignment destroys the old one;
        // otherwise they would point at freed memory.
        ReplaceAttachmentInSlots(customs[index].attachment.get(), c.attachment.get());
        customs[index] = std::move(c);
    } else {
        customs.push_back(std::move(c));
    }
}

bool CSkeletonInstance::AddSpriteAttachment(const char* name, const CSprite* s, int f, float x, float y, float xscale,
                                            float yscale, float rotation, std::uint32_t colour, float alpha,
                                            bool replace) {
    // The frame count must be above 0 here because the frame is taken modulo it below.
    if (!s || !s->pageEntries || s->frameCount <= 0) {
        g_OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                                s && s->name ? s->name : "");
        return false;
    }
    // The frame wraps both ways: with 4 frames, 5 gives 1 and -1 gives 3.
    const TexturePageEntry* e = s->pageEntries[((f % s->frameCount) + s->frameCount) % s->frameCount];
    TextureRecord* t = e ? GR_Texture_GetForDraw(e->texture, false, false, false, true) : nullptr;
    if (!e || !t) return false;
    if (e->pageWidth != e->frameWidth || e->pageHeight != e->frameHeight)
        g_DebugConsole->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                               s->name ? s->name : "");
    const float tw = t->texelWidth, th = t->texelHeight;
    // Red is the lowest byte, so 0x0000FF is full red; alpha comes separately and is not read from
    // the colour.
    const SkeletonColour c{float(colour & 0xFF) / 255, float((colour >> 8) & 0xFF) / 255,
                           float((colour >> 16) & 0xFF) / 255, alpha};
    // Texels become texture coordinates here: x = 64 and a width of 32 with a texel width of 1/256
    // run from 0.25 to 0.375.
    AddCustomAttachment(name, s->name, e->texture, e->pageWidth, e->pageHeight, e->x * tw, e->y * th,
                        (e->x + e->pageWidth) * tw, (e->y + e->pageHeight) * th, x - e->xOffset, y - e->yOffset, xscale,
                        yscale, rotation, c, replace);
    return true;
}

void CSkeletonInstance::ReplaceAttachmentInSlots(const SkeletonAttachment* from, const SkeletonAttachment* to) {
    if (!skeleton) return;
    for (SkeletonSlot& s : skeleton->slots)
        if (s.attachment == from) s.attachment = to;
}

bool CSkeletonInstance::RemoveCustomAttachment(const char* name) {
    for (std::size_t i = 0; name && i < customs.size(); ++i) {
        if (customs[i].name != name) continue;
        // The slots are emptied before the erase frees the attachment they show.
        ReplaceAttachmentInSlots(customs[i].attachment.get(), nullptr);
        customs.erase(customs.begin() + long(i));
        return true;
    }
    return false;
}

bool CSkeletonInstance::HasCustomAttachment(const char* name) const {
    return name && std::any_of(customs.begin(), customs.end(), [&](const Custom& c) { return c.name == name; });
}

const SkeletonAttachment* CSkeletonInstance::Lookup(int slot, const char* name, bool customOnly) const {
    // The current skin comes first, then the other skins, then the customs, so a skin's attachment
    // hides a custom of the same name unless only customs are asked for. The name must not be
    // null; the callers check that.
    if (!customOnly && skeleton) {
        if (skeleton->skin)
            if (const SkeletonAttachment* a = skeleton->skin->Find(slot, name)) return a;
        for (const SkeletonSkinData& skin : data->skins)
            if (&skin != skeleton->skin)
                if (const SkeletonAttachment* a = skin.Find(slot, name)) return a;
    }
    for (const Custom& c : customs)
        if (c.name == name) return c.attachment.get();
    return nullptr;
}

bool CSkeletonInstance::FindAttachment(const char* slot, const char* name, bool customOnly) const {
    if (!data || !name) return false;
    // An unknown or null slot becomes -1, which still lets a custom match, since customs are found
    // by name alone and belong to no slot.
    return Lookup(slot ? data->FindSlot(slot) : -1, name, customOnly) != nullptr;
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* slot) const {
    // The number found in the data also addresses the pose's slots, so both lists must keep the
    // same order.
    const int i = skeleton && slot ? data->FindSlot(slot) : -1;
    return i >= 0 && skeleton->slots[i].attachment ? skeleton->slots[i].attachment->name : std::string();
}

void CSkeletonInstance::SetSlotAttachment(const char* slot, const char* name, bool customOnly) {
    if (!skeleton) {
        g_DebugConsole->Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                               name ? name : "", slot ? slot : "");
        return;
    }
    // Without a skin even a custom attachment, or emptying the slot, is refused.
    if (!skeleton->skin) {
        g_DebugConsole->Output("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
                               name ? name : "", slot ? slot : "");
        return;
    }
    const int i = slot ? data->FindSlot(slot) : -1;
    if (i < 0) return;
    if (!name) {
        skeleton->slots[i].attachment = nullptr;
        return;
    }
    // An unknown name leaves the slot showing what it had; only a null name empties it.
    if (const SkeletonAttachment* a = Lookup(i, name, customOnly)) skeleton->slots[i].attachment = a;
}

std::uint32_t CSkeletonInstance::GetSlotColour(const char* slot) const {
    const int i = skeleton && slot ? data->FindSlot(slot) : -1;
    if (i < 0) return 0xFFFFFFFFu;
    const SkeletonColour& c = skeleton->slots[i].colour;
    // The clamp keeps a component outside 0 to 1 from spilling into its neighbour's byte; the
    // fraction is cut, so 0.5 gives 127.
    auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255); };
    // The top byte is always full, whatever the slot's alpha; GetSlotAlpha reads that.
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | 0xFF000000u;
}

void CSkeletonInstance::SetSlotColour(const char* slot, std::uint32_t colour) {
    const int i = skeleton && slot ? data->FindSlot(slot) : -1;
    if (i < 0) return;
    SkeletonColour& c = skeleton->slots[i].colour;
    // The slot's alpha is left as it was, and the top byte of the colour is ignored.
    c.r = float(colour & 0xFF) / 255, c.g = float((colour >> 8) & 0xFF) / 255, c.b = float((colour >> 16) & 0xFF) / 255;
}

float CSkeletonInstance::GetSlotAlpha(const char* slot) const {
    const int i = skeleton && slot ? data->FindSlot(slot) : -1;
    return i < 0 ? 1 : skeleton->slots[i].colour.a;
}

void CSkeletonInstance::SetSlotAlpha(const char* slot, float alpha) {
    const int i = skeleton && slot ? data->FindSlot(slot) : -1;
    if (i >= 0) skeleton->slots[i].colour.a = alpha;
}

// ---------------------------------------------------------------------------------------------
// Bounds

bool CSkeletonInstance::GetBoundingBox(float out[4], const SkeletonPoseArgs& p) {
    const CSprite* s =
        g_SkeletonDrawCurrentInstance ? Sprite_Data(g_SkeletonDrawCurrentInstance->sprite_index) : nullptr;
    UpdatePose(p.frame, p.xscale, p.yscale, p.angle, nullptr, s);
    // A skeleton without bounding polygons has no box, and out is then left unwritten.
    if (rotatedBounds.polygons.empty()) return false;
    out[0] = p.x + rotatedBounds.minX, out[1] = p.y + rotatedBounds.minY;
    out[2] = p.x + rotatedBounds.maxX, out[3] = p.y + rotatedBounds.maxY;
    return true;
}

bool CSkeletonInstance::GetMinMax(float out[4]) {
    // The bounds are refreshed from the pose as it stands, without moving time, and are returned
    // relative to the skeleton's origin.
    UpdateBounds();
    if (rotatedBounds.polygons.empty()) return false;
    out[0] = rotatedBounds.minX, out[1] = rotatedBounds.minY, out[2] = rotatedBounds.maxX, out[3] = rotatedBounds.maxY;
    return true;
}

int CSkeletonInstance::GetBoundsCount() {
    UpdateBounds();
    return int(rotatedBounds.polygons.size());
}

bool CSkeletonInstance::GetBoundsPolygon(int n, std::string& name, std::vector<float>& vertices) {
    UpdateBounds();
    if (n < 0 || std::size_t(n) >= rotatedBounds.polygons.size()) return false;
    // Boxes and polygons run in parallel, so one number serves both.
    name = rotatedBounds.boxes[n]->name;
    vertices = rotatedBounds.polygons[n];
    return true;
}

bool CSkeletonInstance::CollidePoint(const SkeletonPoseArgs& p, float px, float py) {
    UpdatePose(p.frame, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    // The point is moved into the skeleton's space: with the skeleton at x = 100, a point at 130
    // is tested at 30.
    return rotatedBounds.ContainsPoint(px - p.x, py - p.y);
}

bool CSkeletonInstance::CollideLine(const SkeletonPoseArgs& p, float x1, float y1, float x2, float y2) {
    UpdatePose(p.frame, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    return rotatedBounds.IntersectsSegment(x1 - p.x, y1 - p.y, x2 - p.x, y2 - p.y);
}

bool CSkeletonInstance::CollideRectangle(const SkeletonPoseArgs& p, float x1, float y1, float x2, float y2) {
    UpdatePose(p.frame, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    x1 -= p.x, x2 -= p.x, y1 -= p.y, y2 -= p.y;
    // Besides the four sides, one diagonal is tested, so a polygon inside the rectangle that the
    // diagonal crosses counts though it touches no side.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments)
        if (rotatedBounds.IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
    return false;
}

bool CSkeletonInstance::CollideEllipse(const SkeletonPoseArgs& p, float left, float top, float right, float bottom) {
    UpdatePose(p.frame, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    if (rotatedBounds.polygons.empty()) return false;
    const float l = left - p.x, t = top - p.y, r = right - p.x, b = bottom - p.y;
    const float cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    // A flat or reversed ellipse hits nothing, and the radii can then be divided by below.
    if (rx <= 0 || ry <= 0) return false;
    // The search covers whole points in the overlap of the two boxes; when they do not overlap,
    // the loops do not run.
    const int i0 = int(std::max(rotatedBounds.minX, l)), i1 = int(std::min(rotatedBounds.maxX, r));
    const int j0 = int(std::max(rotatedBounds.minY, t)), j1 = int(std::min(rotatedBounds.maxY, b));
    const bool straight = std::fabs(p.angle) < 0.0001f;
    const double ra = double(p.angle) * kSkeletonPi / 180;
    const float c = float(std::cos(ra)), s = float(std::sin(ra));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            // Scaled by the radii, the ellipse becomes a unit circle: with radii 10 and 5, a point
            // 6 and 3 from the centre gives 0.36 + 0.36 = 0.72 and lies inside.
            const float dx = (float(i) - cx) / rx, dy = (float(j) - cy) / ry;
            if (dx * dx + dy * dy > 1) continue;
            if (!straight) {
                // The point turned back into the unturned skeleton must lie in its box first.
                const float ux = float(i) * c - float(j) * s, uy = float(i) * s + float(j) * c;
                if (ux < bounds.minX || ux > bounds.maxX || uy < bounds.minY || uy > bounds.maxY) continue;
            }
            if (rotatedBounds.ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::CollideSkeleton(const SkeletonPoseArgs& p, CSkeletonInstance& other,
                                        const SkeletonPoseArgs& o) {
    UpdatePose(p.frame, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    other.UpdatePose(o.frame, o.xscale, o.yscale, o.angle, nullptr, nullptr);
    // Both poses sit at their own origins, so the other's corners are shifted by the difference of
    // the positions.
    const float dx = o.x - p.x, dy = o.y - p.y;
    for (const std::vector<float>& poly : other.rotatedBounds.polygons) {
        const std::size_t n = poly.size() / 2;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t m = (k + 1) % n;
            if (rotatedBounds.IntersectsSegment(poly[k * 2] + dx, poly[k * 2 + 1] + dy, poly[m * 2] + dx,
                                                poly[m * 2 + 1] + dy))
                return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideSprite(const SkeletonPoseArgs& p, const CSprite* other, const float box[4], int frame,
                                      const SkeletonPoseArgs& o) {
    if (!other || other->frameCount < 1) return false;
    UpdatePose(p.frame, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    if (rotatedBounds.polygons.empty()) return false;
    const std::uint8_t* mask = other->GetFrameMask(frame);
    // Whole points of the overlap of this rotated box (placed) and the other's box.
    const float left = std::max(p.x + rotatedBounds.minX, box[0]), right = std::min(p.x + rotatedBounds.maxX, box[2]);
    const float top = std::max(p.y + rotatedBounds.minY, box[1]), bottom = std::min(p.y + rotatedBounds.maxY, box[3]);
    // Written as a negated test so that a NaN in either box also ends here, before the loops.
    if (!(left <= right && top <= bottom)) return false;
    const float t = -o.angle * 0.017453292f, c = std::cos(t), s = std::sin(t);
    for (float j = std::ceil(top); j <= bottom; ++j)
        for (float i = std::ceil(left); i <= right; ++i) {
            // The point is taken back into the other's mask: position off, turned back, divided by
            // the scale, origin added. Unturned, 10 to the right at scale 2 with origin 8 gives
            // 13.
            const float mx = ((j - o.y) * s + (i - o.x) * c) / o.xscale + float(other->originX);
            const float my = ((j - o.y) * c - (i - o.x) * s) / o.yscale + float(other->originY);
            if (!other->MaskHitAt(mx, my, mask, o.xscale, o.yscale, false)) continue;
            // The polygon test comes last, only for points where the mask is already hit.
            if (rotatedBounds.ContainsPoint(i - p.x, j - p.y)) return true;
        }
    return false;
}

std::vector<std::string> CSkeletonInstance::SlotsAtPoint(float px, float py) const {
    std::vector<std::string> hits;
    if (!skeleton) return hits;
    auto cross = [&](const float* a, const float* b) {
        // The sign tells the side of the edge from a to b: for (0, 0) to (10, 0), the point (5, 3)
        // gives -30 and (5, -3) gives 30.
        return (b[1] - a[1]) * (px - a[0]) - (b[0] - a[0]) * (py - a[1]);
    };
    std::vector<float> world;
    for (int index : skeleton->drawOrder) {
        const SkeletonSlot& slot = skeleton->slots[index];
        const SkeletonAttachment* a = slot.attachment;
        if (!a) continue;
        bool inside = false;
        if (a->kind == kAttachmentRegion) {
            float q[8];
            skeleton->RegionWorldVertices(slot, *a, q);
            // The point must lie on the negative side of all four edges, so one exactly on an edge
            // is outside.
            inside = cross(q, q + 2) < 0 && cross(q + 4, q + 6) < 0 && cross(q + 2, q + 4) < 0 && cross(q + 6, q) < 0;
        } else if (a->kind == kAttachmentBoundingBox || a->kind == kAttachmentMesh) {
            world.resize(std::size_t(a->vertexCount) * 2);
            skeleton->VertexWorldVertices(slot, *a, world.data());
            const float* w = world.data();
            if (a->kind == kAttachmentBoundingBox) {
                // A box without corners is never hit. The corners are expected in the opposite
                // winding to regions and triangles, hence the positive sign.
                inside = a->vertexCount > 0;
                for (int k = 0; k < a->vertexCount && inside; ++k)
                    inside = cross(w + k * 2, w + ((k + 1) % a->vertexCount) * 2) > 0;
            } else {
                // Three indices make a triangle, and each is doubled because world holds x and y
                // in turn. The search stops at the first triangle hit.
                for (std::size_t t = 0; t + 2 < a->triangles.size() && !inside; t += 3) {
                    const float *p0 = w + a->triangles[t] * 2, *p1 = w + a->triangles[t + 1] * 2,
                                *p2 = w + a->triangles[t + 2] * 2;
                    inside = cross(p0, p1) < 0 && cross(p1, p2) < 0 && cross(p2, p0) < 0;
                }
            }
        }
        // Later slots are drawn over earlier ones, so putting each at the front lists the topmost
        // first: drawn A then B gives B, A.
        if (inside) hits.insert(hits.begin(), slot.data->name);
    }
    return hits;
}
