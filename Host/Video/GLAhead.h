// The GL libraries of an X11 window loaded ahead, on a thread of their own.
#pragma once

namespace Host {

// True when this start will make its GL context through X11's GLX (a display named, no headless
// start, no other video driver or GL library chosen): the only case GL_LoadAhead loads anything.
bool GL_LoadAheadWanted(bool headless);
// Makes the thread that loads the GL library, and Mesa's GLX library and driver when Mesa is the
// only GLX vendor installed: the two libraries at once (a few milliseconds), then it calls `then`
// (another library's load ahead, which should not share the loader with the driver's; what it
// starts must be joined by the thread's end), then the driver when GL_LoadAheadBegin is called.
// Call it on the main thread early in start-up, while no library is being loaded (a thread's start
// waits for any load). False when no thread was made: `then` is not called. A program that ends
// meanwhile waits, when the calling thread ends, for the library being loaded at most.
bool GL_LoadAhead(bool headless, void (*then)());
// True once GL_LoadAhead has made its thread.
bool GL_LoadAheadMade();
// Begins the driver's load (the window system's start calls it, before it connects to the display):
// the load holds the dynamic loader's lock, which the window system's start does not take before
// the GL context.
void GL_LoadAheadBegin();
// Tells the thread to stop after the library it is in (or not to begin) and waits for it, and
// with it for the load it started (`then`). The program's own end calls it on every way out,
// `_exit` included, which runs no thread-local destructor. Call it on the thread that made it.
void GL_LoadAheadEnd();

} // namespace Host
