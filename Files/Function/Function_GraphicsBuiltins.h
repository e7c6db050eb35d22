// The built-ins of the drawing area, one declaration each, for the registrar.
#pragma once

#include "Files/Function/Function_Common.h"

// Coordinates, sizes and alphas are read as floats, colours as 32-bit integers.
inline float GFloat(RValue* args, int i) {
    // Only the position is passed on: neither this helper nor GColour sees argc, so a built-in
    // must know that argument i exists before it asks. F_DrawClearExt, whose arguments may be left
    // out, tests each one with Arg_Given first for that reason.
    return Arg_GetFloat(args, i);
}
inline std::uint32_t GColour(RValue* args, int i) {
    // The conversion to unsigned wraps modulo 2^32 and keeps the bits: -1 becomes 0xFFFFFFFF, 255
    // stays 0x000000FF. The top byte is neither cleared nor filled here, so a built-in that cares
    // about it must see to it, as F_DrawClear does with an OR and F_DrawClearExt with a mask.
    return static_cast<std::uint32_t>(Arg_GetInt32(args, i));
}

// Draw state and colours.
void F_DrawSetColour(RValue&, CInstance*, CInstance*, int, RValue*);
// Masks the state's colour to its low 24 bits, so the script gets a number from 0 to 16777215
// whatever the top byte holds: a word of 0xFF0000FF reads as 255.
void F_DrawGetColour(RValue&, CInstance*, CInstance*, int, RValue*);
// Hands the float on with no range check at this level, unlike F_DrawClearExt, which clamps its
// alpha to 0..1 itself.
void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int, RValue*);
// The value went in as a float, so it may come back slightly changed: 0.5 is exact, but 0.1 was
// already narrowed when it was set and no longer equals a script's double 0.1.
void F_DrawGetAlpha(RValue&, CInstance*, CInstance*, int, RValue*);
// Reads red, green and blue from arguments 0, 1 and 2 as integers and leaves the packing to
// Colour_FromRGB; no channel is clamped before that call.
void F_MakeColourRGB(RValue&, CInstance*, CInstance*, int, RValue*);
// Takes its three components as floats, not integers as F_MakeColourRGB does, so fractions of a
// hue, saturation or value reach the conversion.
void F_MakeColourHSV(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetRed(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetGreen(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetBlue(RValue&, CInstance*, CInstance*, int, RValue*);
// Hue, saturation and value each run the full Colour_ToHSV conversion and keep one member of its
// result. Nothing is kept between calls, so a script that asks for all three converts the colour
// three times.
void F_ColourGetHue(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetSaturation(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetValue(RValue&, CInstance*, CInstance*, int, RValue*);
// Arguments 0 and 1 are the colours and argument 2 is the blend amount, read as a float and passed
// to Colour_Merge without a clamp here. The order of the two colours matters, since the amount is
// measured from one towards the other.
void F_MergeColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue*);
// Reads the precision as an integer and passes it on unchecked; F_DrawGetCirclePrecision reports
// what the draw state then holds, which is the value to rely on.
void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue*);
// Writes the flag straight into the global g_DrawCornerIds instead of going through a Draw_
// setter, so code that reads the global sees the change at once.
void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int, RValue*);
// Shapes, primitives, clears and pixel reads.
void F_DrawPoint(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawPointColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawLine(RValue&, CInstance*, CInstance*, int, RValue*);
// The two colours follow the four coordinates, at 4 and 5. The width variants put the width at 4,
// which moves their colours to 5 and 6; mixing up the two layouts would read a width as a colour.
void F_DrawLineColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawLineWidthColour(RValue&, CInstance*, CInstance*, int, RValue*);
// Four coordinates, then the flag at 4. The colour variant puts one colour for each corner at 4 to
// 7, so its flag moves to 8.
void F_DrawRectangle(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawRectangleColour(RValue&, CInstance*, CInstance*, int, RValue*);
// Has no radius arguments: both radii are fixed at 10, and the flag follows the coordinates at 4.
// F_DrawRoundRectColour uses the same fixed radii, with its two colours at 4 and 5 and its flag at
// 6.
void F_DrawRoundRect(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawRoundRectExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawRoundRectColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawRoundRectColourExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawCircle(RValue&, CInstance*, CInstance*, int, RValue*);
// The two colours at 3 and 4 come after the centre and radius, so the flag, at 3 in F_DrawCircle,
// is at 5 here.
void F_DrawCircleColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawEllipse(RValue&, CInstance*, CInstance*, int, RValue*);
// Goes to Draw_EllipseColourAlpha, not to a plain colour function as the other coloured shapes do.
// The four coordinates come first, the colours are at 4 and 5, the flag at 6.
void F_DrawEllipseColour(RValue&, CInstance*, CInstance*, int, RValue*);
// Six coordinates, then a flag at 6 that any number above 0 sets, as in F_DrawRoundRectExt.
// Changing it to Arg_GetBool would alter scripts that pass a small fraction.
void F_DrawTriangle(RValue&, CInstance*, CInstance*, int, RValue*);
// One colour for each corner at 6 to 8, in the order of the coordinate pairs. The flag at 9 is
// read with Arg_GetBool, so a fraction such as 0.3 does not set it, though it would in
// F_DrawTriangle.
void F_DrawTriangleColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawArrow(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawButton(RValue&, CInstance*, CInstance*, int, RValue*);
// Takes eleven arguments: four coordinates and the amount as floats, three colours at 5 to 7, an
// integer at 8 and two flags at 9 and 10. The integer is passed on without a range check, so
// Draw_Healthbar has to cope with any value.
void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int, RValue*);
// Argument 3 decides whether the position in arguments 1 and 2 counts at all. A path that cannot
// be drawn is reported as an error instead of being skipped in silence.
void F_DrawPath(RValue&, CInstance*, CInstance*, int, RValue*);
// Opens a primitive without a texture. The kind at argument 0 is not checked here, and the vertex
// calls that follow carry no handle to the primitive, so the drawing code has to remember it until
// F_DrawPrimitiveEnd.
void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int, RValue*);
// The texture at argument 1 may be a number or a pointer value, and the drawing code is told which
// of the two it was.
void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int, RValue*);
// Reads no arguments: it ends whatever the last begin opened. Scripts therefore have to call
// begin, then the vertices, then end, in that order.
void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawVertex(RValue&, CInstance*, CInstance*, int, RValue*);
// Adds a colour at 2 and an alpha at 3 to the position. F_DrawVertexTexture uses the same two
// places for its texture coordinates, so the variant with both has its colour at 4 and its alpha
// at 5.
void F_DrawVertexColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawVertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue*);
// Clears with the top byte forced to full, so any alpha bits in the script's colour are ignored;
// F_DrawClearAlpha is the one that takes an alpha, as a separate float.
void F_DrawClear(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int, RValue*);
// Needs exactly one argument. Any other count is reported and nothing is cleared;
// F_DrawClearStencil keeps the same rule.
void F_DrawClearDepth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawClearStencil(RValue&, CInstance*, CInstance*, int, RValue*);
// Clears any mix of colour, depth and stencil in one call; an argument that is not given leaves
// its part out. Colour and alpha must be given together or not at all, and a call that breaks this
// rule clears nothing.
void F_DrawClearExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetPixelExt(RValue&, CInstance*, CInstance*, int, RValue*);
// Makes the same read as F_DrawGetPixelExt and then drops the alpha, so both agree on which pixel
// they mean and on the 0 they give when it cannot be read.
void F_DrawGetPixel(RValue&, CInstance*, CInstance*, int, RValue*);
// Surfaces, the target stack, and drawing, reading, copying and saving surfaces.
void F_SurfaceCreate(RValue&, CInstance*, CInstance*, int, RValue*);
// Every built-in in this header has the same parameter list, and its definition has to match it
// exactly. C++ would take a definition with other parameters as a separate overload, and using the
// declared one would then fail at link time.
void F_SurfaceCreateExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceFree(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceResize(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceExists(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetWidth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetHeight(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetFormat(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceFormatIsSupported(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetTexture(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetTextureDepth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceHasDepth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetDepthDisable(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceSetTarget(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceSetTargetExt(RValue&, CInstance*, CInstance*, int, RValue*);
// Set and reset work on one target stack, so a script has to pair them; F_DrawGetPixel and
// F_DrawGetPixelExt read whichever target is current when they are called.
void F_SurfaceResetTarget(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetTarget(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetTargetDepth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetTargetExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurface(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetPixelExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceGetPixel(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceSave(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ScreenSave(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int, RValue*);
// The convex hull of a sprite frame.
void F_SpriteGetConvexHull(RValue&, CInstance*, CInstance*, int, RValue*);
// Sprite drawing.
void F_DrawSelf(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSprite(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpriteExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpriteGeneral(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpritePart(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpritePartExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpriteStretched(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpriteStretchedExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpriteTiled(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSpriteTiledExt(RValue&, CInstance*, CInstance*, int, RValue*);
// The display (Function_Display): its size, rate and cursor, the reset, timing and sleep margin,
// the draw-event switch; fixed answers for the window settings this platform does not have.
void F_DisplayGetWidth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayGetHeight(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayGetFrequency(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayMouseGetX(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayMouseGetY(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayReset(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayGetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplayGetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawEnableDrawevent(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ReturnZero(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ReturnOne(RValue&, CInstance*, CInstance*, int, RValue*);
void F_NoEffect(RValue&, CInstance*, CInstance*, int, RValue*);
// Stands in for a built-in of a family not built yet: sets no result.
void F_GraphicsNotBuilt(RValue&, CInstance*, CInstance*, int, RValue*);
// Vector sprite anti-aliasing (Function_GraphicsVector.cpp)
void F_DrawEnableSwfAa(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSetSwfAaLevel(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetSwfAaLevel(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawEnableSvgAa(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSetSvgAaLevel(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetSvgAaLevel(RValue&, CInstance*, CInstance*, int, RValue*);
// The vector cache (Function_GraphicsVector.cpp)
void F_VectorSpriteCacheLimit(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCachePruneFraction(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCachePruneAge(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCacheGetLimit(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCacheGetPruneFraction(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCacheGetPruneAge(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCacheGetUsed(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCacheGetMaxUsed(RValue&, CInstance*, CInstance*, int, RValue*);
void F_VectorSpriteCacheGetOldestEntryAge(RValue&, CInstance*, CInstance*, int, RValue*);

// The window and its mouse (Graphics_Window); device_mouse_x and _y are the input registrar's.
void F_DeviceMouseX(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DeviceMouseY(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowCenter(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowEnableBorderlessFullscreen(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetBorderlessFullscreen(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetCaption(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetCursor(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetFullscreen(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetHeight(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetShowBorder(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetVisibleRects(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetWidth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetX(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowGetY(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMinimise(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMouseGetDeltaX(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMouseGetDeltaY(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMouseGetLocked(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMouseGetX(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMouseGetY(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowMouseSetLocked(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowRestore(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetShowBorder(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowSetSize(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowViewMouseGetX(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowViewMouseGetY(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowViewsMouseGetX(RValue&, CInstance*, CInstance*, int, RValue*);
void F_WindowViewsMouseGetY(RValue&, CInstance*, CInstance*, int, RValue*);
// Skeleton sprites: tracks, skins, attachments, bones and slots, bounds and drawing.
void F_SkeletonAnimationSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationSetExt(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationGet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationMix(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationClear(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationGetFrame(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationSetFrame(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationGetPosition(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationSetPosition(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationIsFinished(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationIsLooping(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationGetDuration(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationGetFrames(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationGetEventFrames(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSkinCreate(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSkinSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSkinGet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAttachmentCreate(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAttachmentReplace(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAttachmentDestroy(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAttachmentExists(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAttachmentGet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAttachmentSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonCollisionDrawSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonBoneDataGet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonBoneDataSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonBoneStateGet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonBoneStateSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSlotColourSet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSlotColourGet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSlotAlphaGet(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonAnimationList(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSkinList(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonBoneList(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSlotList(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSlotData(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonSlotDataInstance(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonGetMinMax(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonGetNumBounds(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonGetBounds(RValue&, CInstance*, CInstance*, int, RValue*);
void F_SkeletonFindSlot(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSkeleton(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSkeletonTime(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSkeletonCollision(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSkeletonInstance(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawEnableSkeletonBlendmodes(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetEnableSkeletonBlendmodes(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawEnableSkeletonBlendOverride(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetEnableSkeletonBlendOverride(RValue&, CInstance*, CInstance*, int, RValue*);
