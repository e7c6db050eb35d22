// Sprites made for tests directly in the sprite table: a size, a box, an origin and a frame count,
// without pixels. Data files loaded afterwards empty the table again, so fixtures make them last.
#pragma once

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <optional>
#include <vector>

namespace test_support {

struct TestSprite {
    int width = 1, height = 1;
    float left = 0, top = 0, right = 0, bottom = 0;
    int originX = 0, originY = 0;
    int frames = 1;
    float speed = 30;
    int speedType = 0; // 0 frames a second, 1 frames a game frame
};

// The table becomes these sprites at ids 0..n-1; an absent one leaves its slot empty.
inline void SetTestSprites(const std::vector<std::optional<TestSprite>>& sprites) {
    Sprite_Init();
    for (const auto& s : sprites) {
        const int id = Sprite_New(nullptr);
        if (!s) {
            Sprite_Delete(id);
            continue;
        }
        CSprite* p = Sprite_Data(id);
        p->width = s->width, p->height = s->height;
        p->bboxLeft = s->left, p->bboxTop = s->top, p->bboxRight = s->right, p->bboxBottom = s->bottom;
        p->originX = s->originX, p->originY = s->originY;
        p->frameCount = s->frames;
        p->playbackSpeed = s->speed;
        p->playbackSpeedType = s->speedType;
        p->InitBoundingBox();
    }
}

} // namespace test_support
