// Collision tests against the non-empty tiles of a tilemap element (by its element id). A hit
// appends the tilemap reference to the list, when one is given.
#pragma once

#include <vector>

class CInstance;
struct RValue;

using TilemapHits = std::vector<RValue>;

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool precise);
bool Tilemap_PointPlace(float x, float y, int tilemap, TilemapHits* list);
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int tilemap, TilemapHits* list, bool precise);
