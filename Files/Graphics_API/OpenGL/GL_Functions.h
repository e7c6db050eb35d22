// The OpenGL 3.3 core entry points the graphics device uses, loaded once per context through SDL.
#pragma once

#include <GL/glcorearb.h>

// name, return type and parameter list of every entry point the device calls.
#define QF_GL_FUNCTIONS(X)                                                                                             \
    X(ActiveTexture, void, (GLenum))                                                                                   \
    X(AttachShader, void, (GLuint, GLuint))                                                                            \
    X(BindAttribLocation, void, (GLuint, GLuint, const GLchar*))                                                       \
    X(BindBuffer, void, (GLenum, GLuint))                                                                              \
    X(BindBufferBase, void, (GLenum, GLuint, GLuint))                                                                  \
    X(BindFramebuffer, void, (GLenum, GLuint))                                                                         \
    X(BindRenderbuffer, void, (GLenum, GLuint))                                                                        \
    X(BindSampler, void, (GLuint, GLuint))                                                                             \
    X(BindTexture, void, (GLenum, GLuint))                                                                             \
    X(BindVertexArray, void, (GLuint))                                                                                 \
    X(BlendColor, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                                          \
    X(BlendEquationSeparate, void, (GLenum, GLenum))                                                                   \
    X(BlendFuncSeparate, void, (GLenum, GLenum, GLenum, GLenum))                                                       \
    X(BlitFramebuffer, void, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))             \
    X(BufferData, void, (GLenum, GLsizeiptr, const void*, GLenum))                                                     \
    X(BufferSubData, void, (GLenum, GLintptr, GLsizeiptr, const void*))                                                \
    X(CheckFramebufferStatus, GLenum, (GLenum))                                                                        \
    X(ClearBufferfi, void, (GLenum, GLint, GLfloat, GLint))                                                            \
    X(ClearBufferfv, void, (GLenum, GLint, const GLfloat*))                                                            \
    X(ClearBufferiv, void, (GLenum, GLint, const GLint*))                                                              \
    X(ColorMask, void, (GLboolean, GLboolean, GLboolean, GLboolean))                                                   \
    X(CompileShader, void, (GLuint))                                                                                   \
    X(CreateProgram, GLuint, (void))                                                                                   \
    X(CreateShader, GLuint, (GLenum))                                                                                  \
    X(CullFace, void, (GLenum))                                                                                        \
    X(DeleteBuffers, void, (GLsizei, const GLuint*))                                                                   \
    X(DeleteFramebuffers, void, (GLsizei, const GLuint*))                                                              \
    X(DeleteProgram, void, (GLuint))                                                                                   \
    X(DeleteRenderbuffers, void, (GLsizei, const GLuint*))                                                             \
    X(DeleteSamplers, void, (GLsizei, const GLuint*))                                                                  \
    X(DeleteShader, void, (GLuint))                                                                                    \
    X(DeleteTextures, void, (GLsizei, const GLuint*))                                                                  \
    X(DeleteVertexArrays, void, (GLsizei, const GLuint*))                                                              \
    X(DepthFunc, void, (GLenum))                                                                                       \
    X(DepthMask, void, (GLboolean))                                                                                    \
    X(Disable, void, (GLenum))                                                                                         \
    X(DisableVertexAttribArray, void, (GLuint))                                                                        \
    X(DrawArrays, void, (GLenum, GLint, GLsizei))                                                                      \
    X(DrawBuffers, void, (GLsizei, const GLenum*))                                                                     \
    X(DrawElementsBaseVertex, void, (GLenum, GLsizei, GLenum, const void*, GLint))                                     \
    X(Enable, void, (GLenum))                                                                                          \
    X(EnableVertexAttribArray, void, (GLuint))                                                                         \
    X(Finish, void, (void))                                                                                            \
    X(Flush, void, (void))                                                                                             \
    X(FramebufferRenderbuffer, void, (GLenum, GLenum, GLenum, GLuint))                                                 \
    X(FramebufferTexture2D, void, (GLenum, GLenum, GLenum, GLuint, GLint))                                             \
    X(FrontFace, void, (GLenum))                                                                                       \
    X(GenBuffers, void, (GLsizei, GLuint*))                                                                            \
    X(GenFramebuffers, void, (GLsizei, GLuint*))                                                                       \
    X(GenRenderbuffers, void, (GLsizei, GLuint*))                                                                      \
    X(GenSamplers, void, (GLsizei, GLuint*))                                                                           \
    X(GenTextures, void, (GLsizei, GLuint*))                                                                           \
    X(GenVertexArrays, void, (GLsizei, GLuint*))                                                                       \
    X(GetError, GLenum, (void))                                                                                        \
    X(GetIntegerv, void, (GLenum, GLint*))                                                                             \
    X(GetProgramInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*))                                                   \
    X(GetProgramiv, void, (GLuint, GLenum, GLint*))                                                                    \
    X(GetShaderInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*))                                                    \
    X(GetShaderiv, void, (GLuint, GLenum, GLint*))                                                                     \
    X(GetString, const GLubyte*, (GLenum))                                                                             \
    X(GetUniformBlockIndex, GLuint, (GLuint, const GLchar*))                                                           \
    X(GetUniformLocation, GLint, (GLuint, const GLchar*))                                                              \
    X(LinkProgram, void, (GLuint))                                                                                     \
    X(MapBufferRange, void*, (GLenum, GLintptr, GLsizeiptr, GLbitfield))                                               \
    X(PixelStorei, void, (GLenum, GLint))                                                                              \
    X(PolygonMode, void, (GLenum, GLenum))                                                                             \
    X(ReadBuffer, void, (GLenum))                                                                                      \
    X(ReadPixels, void, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                                       \
    X(RenderbufferStorageMultisample, void, (GLenum, GLsizei, GLenum, GLsizei, GLsizei))                               \
    X(SamplerParameterf, void, (GLuint, GLenum, GLfloat))                                                              \
    X(SamplerParameteri, void, (GLuint, GLenum, GLint))                                                                \
    X(Scissor, void, (GLint, GLint, GLsizei, GLsizei))                                                                 \
    X(ShaderSource, void, (GLuint, GLsizei, const GLchar* const*, const GLint*))                                       \
    X(StencilFunc, void, (GLenum, GLint, GLuint))                                                                      \
    X(StencilMask, void, (GLuint))                                                                                     \
    X(StencilOp, void, (GLenum, GLenum, GLenum))                                                                       \
    X(TexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))                  \
    X(TexParameteri, void, (GLenum, GLenum, GLint))                                                                    \
    X(TexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))               \
    X(Uniform1f, void, (GLint, GLfloat))                                                                               \
    X(Uniform1i, void, (GLint, GLint))                                                                                 \
    X(UniformBlockBinding, void, (GLuint, GLuint, GLuint))                                                             \
    X(UnmapBuffer, GLboolean, (GLenum))                                                                                \
    X(UseProgram, void, (GLuint))                                                                                      \
    X(VertexAttribIPointer, void, (GLuint, GLint, GLenum, GLsizei, const void*))                                       \
    X(VertexAttribPointer, void, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))                             \
    X(Viewport, void, (GLint, GLint, GLsizei, GLsizei))

// The driver's entry points as plain data, one pointer per name in the list above. The list also
// drives GL_LoadFunctions and the recorder's install loop, so a name added there gets a slot, a
// lookup and a hook together, and a context without it then fails the whole load. The recorder
// also sorts calls by id: a new entry that none of its IsQuery, IsState, IsContent or IsRead tests
// names ends a recorded frame's holding back and marks the frame dirty.
struct GLFunctions {
// The args parameter keeps its own parentheses, so a parameter list with commas passes as one
// macro argument and lands as the pointer's parameter list. X(Viewport, void, (GLint, GLint,
// GLsizei, GLsizei)) becomes void(*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr. The name
// carries no prefix: the loader puts "gl" before it and looks up "glViewport", so an entry written
// with the prefix would be asked for as "glgl..." and not be found.
#define QF_GL_SLOT(name, ret, args) ret(*name) args = nullptr;
    // These member types are read back by the recorder, which takes decltype(GLFunctions::name) to
    // choose each hook's return and argument types. A signature in the list therefore shapes the
    // driver call, the hook and the replayed call alike, and has to match the GL's own exactly:
    // the loader's reinterpret_cast accepts a wrong one without complaint. The null defaults let
    // assigning GLFunctions{} empty the table in one step.
    QF_GL_FUNCTIONS(QF_GL_SLOT)
#undef QF_GL_SLOT
};

// After a successful load the slots hold the recorder's hooks, while the driver's own pointers sit
// in the recorder's copy of this table. A call made during a recorded frame may thus be held until
// the frame ends: GetError answers GL_NO_ERROR meanwhile, and mapping an array buffer can return
// the recorder's memory instead of the driver's. Before a load, after a failed one and after
// GL_ClearFunctions each slot is null, so calling through it is invalid. Read the slot at each
// call, as a kept copy outlives neither a clear nor a reload.
extern GLFunctions g_GL;

// Fences mark how far the driver has got through the calls already made. They go straight to the
// GL, past the frame recorder: a fence placed while a frame is recorded marks the calls made before
// it, which is all a fence is asked about, and placing one must not send the frame to the GL.
#define QF_GL_SYNC_FUNCTIONS(X)                                                                                        \
    X(FenceSync, GLsync, (GLenum, GLbitfield))                                                                         \
    X(ClientWaitSync, GLenum, (GLsync, GLbitfield, GLuint64))                                                          \
    X(DeleteSync, void, (GLsync))

// Kept apart from GLFunctions because the two tables are treated differently. The recorder's
// install loop walks QF_GL_FUNCTIONS alone, so these slots keep the driver's pointers, and a
// missing one does not make GL_LoadFunctions fail. Moving a name to the other list would change
// both: it would be hooked, and a context without it would be refused. They are looked up after
// the main table has loaded in full, so a failed load leaves them null too.
struct GLSyncFunctions {
// The same slot pattern can be defined a second time because the first struct undefines the macro
// after use. X(FenceSync, GLsync, (GLenum, GLbitfield)) becomes GLsync(*FenceSync)(GLenum,
// GLbitfield) = nullptr. Without the #undef after each struct, a later QF_GL_SLOT with a different
// body would clash with the one still in force.
#define QF_GL_SLOT(name, ret, args) ret(*name) args = nullptr;
    // The loader fills these slots all or none. If FenceSync and ClientWaitSync are found but
    // DeleteSync is not, it assigns GLSyncFunctions{} and the two found pointers go as well. One
    // non-null slot therefore means that the others can be called too, and a fence that can be
    // placed can also be waited for and deleted.
    QF_GL_SYNC_FUNCTIONS(QF_GL_SLOT)
#undef QF_GL_SLOT
};

// Empty when the context lacks one of them: the callers then do without fences.
extern GLSyncFunctions g_GLSync;

// Loads every entry point of the current context; false (and the table emptied) when one is missing.
bool GL_LoadFunctions();
// Takes the recorder's hooks out, then empties both tables; GL_LoadFunctions also ends here when
// an entry point is missing. A frame still being recorded is discarded, not replayed, so end it
// first if its calls matter. GL objects are not deleted, and deleting them goes through g_GL, so
// do that before this call. With the recorder uninstalled, GLRecorder_BeginFrame returns at once
// until the next successful load. That load, not this call, forgets the texture bindings and
// device states noted for the old context. Calling it twice just resets again.
void GL_ClearFunctions();
