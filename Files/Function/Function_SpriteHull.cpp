// sprite_get_convex_hull: the outline of a frame's opaque pixels as an array of point coordinates.
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Sprite_Load.h"

#include <vector>

// Passes the script's sprite, point limit and frame to SpriteHull_Build and returns its floats,
// widened to doubles, as one flat number array. Fewer than one or more than three arguments are
// reported and leave the result as it was.
void F_SpriteGetConvexHull(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || argc > 3) {
        Error_Report("sprite_get_convex_hull takes 1,2 or 3 parameters, called with %d\n", argc);
        return;
    }
    const int sprite = Arg_GetRefIndexValidated(args, 0, REFTYPE_SPRITE, nullptr, false, false);
    // An argument left out becomes -1 for the limit and 0 for the frame.
    const int maxPoints = Arg_Given(argc, args, 1) ? Arg_GetInt32(args, 1) : -1;
    const int frame = Arg_Given(argc, args, 2) ? Arg_GetInt32(args, 2) : 0;
    const std::vector<float> hull = SpriteHull_Build(sprite, maxPoints, frame);
    const std::vector<double> numbers(hull.begin(), hull.end());
    result.Release();
    Array_CreateNumbers(result, int(numbers.size()), numbers.data());
}
