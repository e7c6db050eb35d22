// The GL libraries of an X11 window loaded ahead, on a thread of their own.
#pragma once

namespace Host {

// True when this start will make its GL context through X11's GLX (a display named, no headless
// start, no other video driver or GL library chosen): the only case GL_LoadAhead loads anything.
bool GL_LoadAheadWanted(bool headless);
// Makes the thread that loads the GL library, and Mesa's GLX library and driver when Mesa is the
// only GLX vendor installed: the two libraries at once (a few milliseconds), the driver when
// GL_LoadAheadBegin is called. Call it on the main thread early in start-up, while no library is
// being loaded (a thread's start waits for any load). A program that ends meanwhile waits, when the
// calling thread ends, for the library being loaded at most.
void GL_LoadAhead(bool headless);
// Has the thread call `then` when its load is done (another library's load that should not share
// the loader with it; what `then` starts is joined when the thread ends). False when there is no
// load to come: call it yourself then.
bool GL_LoadAheadThen(void (*then)());
// Begins the driver's load (the window system's start calls it, before it connects to the display):
// the load holds the dynamic loader's lock, which the window system's start does not take before
// the GL context.
void GL_LoadAheadBegin();

} // namespace Host
