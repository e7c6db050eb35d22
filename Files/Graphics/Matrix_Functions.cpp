// The matrix_* built-ins (the current view, projection and world matrices, builders, products,
// inverses, transformed vertices) and the script matrix stack. Script matrices are arrays of 16
// numbers in the back end's order (row-major, row vectors, translation in 12 to 14); an optional
// last result argument must be an array of exactly 16 elements, which is overwritten instead of
// returning a new array. After an error the matrices, the stack and the result arrays are as
// they were.
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Function_3D.h"
#include "Files/Graphics/Graphics_ScriptValues.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/ViewSetup.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr int kStackTop = 50;

// s_depth is the index of the top entry, not a count, so the array needs kStackTop + 1 entries.
// The storage starts as zeros: MatrixStack_Reset has to run before the stack is used, to put the
// identity in entry 0.
float s_stack[kStackTop + 1][16];
int s_depth = 0;

// The array test comes first, so the length is asked only of a real array. Exactly 16 elements are
// required; a longer array is refused too.
bool IsScriptMatrix(const RValue& v) {
    return ScriptArray_Of(v) && ScriptArray_Length(v) == 16;
}

// Expects a value that IsScriptMatrix has accepted, as it reads 16 elements without checking.
void ReadScriptMatrix(const RValue& v, float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = float(ScriptArray_Number(v, i));
}

// The result argument at index i, when given: false after its message when it is no 16-element
// array (nothing is written then).
bool ResultArgumentValid(int argc, RValue* args, int i, const char* name) {
    if (argc <= i || IsScriptMatrix(args[i])) return true;
    Error_Report("%s::Illegal result matrix, expecting an array with 16 elements", name);
    return false;
}

// Hands the matrix out: into the result argument when there is one, else as a new array.
void MatrixAnswer(RValue& result, int argc, RValue* args, int resultIndex, const float m[16]) {
    double v[16];
    for (int i = 0; i < 16; ++i) v[i] = m[i];
    if (argc > resultIndex)
        ScriptArray_Overwrite(args[resultIndex], v, 16);
    else
        ScriptArray_SetNumbers(result, v, 16);
}

QF_BUILTIN(F_MatrixGet) {
    if (argc != 1 && argc != 2) {
        Error_Report("matrix_get::Illegal argument count expected 1 or 2 got %d", argc);
        return;
    }
    const int kind = Arg_GetInt32(args, 0);
    // Matrix_Get leaves its output unwritten for any other kind, so this test also keeps
    // uninitialised floats from reaching the script.
    if (kind < 0 || kind > 2) {
        Error_Report("Illegal matrix type");
        return;
    }
    if (!ResultArgumentValid(argc, args, 1, "matrix_get")) return;
    float m[16];
    Matrix_Get(kind, m);
    MatrixAnswer(result, argc, args, 1, m);
}

// A value that is no array and an array of the wrong length get different messages.
// Matrix_SetFromArray is reached only once all 16 numbers are read, so a rejected call changes
// nothing.
QF_BUILTIN(F_MatrixSet) {
    if (argc < 2) {
        Error_Report("Illegal argument type, expecting matrix");
        return;
    }
    const int kind = Arg_GetInt32(args, 0);
    if (kind < 0 || kind > 2) {
        Error_Report("Illegal matrix type");
        return;
    }
    if (!ScriptArray_Of(args[1])) {
        Error_Report("Illegal argument type, expecting matrix");
        return;
    }
    if (!IsScriptMatrix(args[1])) {
        Error_Report("Illegal matrix");
        return;
    }
    float m[16];
    ReadScriptMatrix(args[1], m);
    Matrix_SetFromArray(kind, m);
}

QF_BUILTIN(F_MatrixBuildIdentity) {
    float m[16];
    Matrix_Identity(m);
    MatrixAnswer(result, 0, args, 0, m);
}

// The nine numbers go to Matrix_Build in argument order; a tenth argument, at index 9, is the
// result array.
QF_BUILTIN(F_MatrixBuild) {
    if (argc != 9 && argc != 10) {
        Error_Report("matrix_build::Illegal argument count expected 9 or 10 got %d", argc);
        return;
    }
    float a[9];
    for (int i = 0; i < 9; ++i) a[i] = Arg_GetFloat(args, i);
    if (!ResultArgumentValid(argc, args, 9, "matrix_build")) return;
    float m[16];
    Matrix_Build(m, a);
    MatrixAnswer(result, argc, args, 9, m);
}

QF_BUILTIN(F_MatrixBuildLookAt) {
    if (argc != 9 && argc != 10) {
        Error_Report("matrix_build_lookat::Illegal argument count expected 9 or 10 got %d", argc);
        return;
    }
    float eye[3], target[3], up[3];
    for (int i = 0; i < 3; ++i) {
        // Arguments 0 to 2 are the eye, 3 to 5 the target and 6 to 8 the up vector.
        eye[i] = Arg_GetFloat(args, i);
        target[i] = Arg_GetFloat(args, 3 + i);
        up[i] = Arg_GetFloat(args, 6 + i);
    }
    if (!ResultArgumentValid(argc, args, 9, "matrix_build_lookat")) return;
    float m[16];
    Matrix_BuildLookAt(m, eye, target, up);
    MatrixAnswer(result, argc, args, 9, m);
}

enum ProjectionKind { kOrtho, kPerspective, kPerspectiveFov };

// Shared body of the three projection built-ins. a and b are width and height, except for
// kPerspectiveFov, where they are the field of view in degrees and the aspect. A zero in either is
// an error for both perspective kinds; for kOrtho it passes, and Matrix_BuildOrtho then answers
// the identity. Equal near and far planes give the identity in all three.
void BuildProjection(RValue& result, int argc, RValue* args, ProjectionKind kind) {
    // Indexed by ProjectionKind, so the names must stay in the order of the enum.
    static const char* const kNames[3] = {"matrix_build_projection_ortho", "matrix_build_projection_perspective",
                                          "matrix_build_projection_perspective_fov"};
    const char* name = kNames[kind];
    if (argc != 4 && argc != 5) {
        Error_Report("%s::Illegal argument count expected 4 or 5 got %d", name, argc);
        return;
    }
    const float a = Arg_GetFloat(args, 0), b = Arg_GetFloat(args, 1);
    const float zNear = Arg_GetFloat(args, 2), zFar = Arg_GetFloat(args, 3);
    if (kind == kPerspective && (a == 0 || b == 0)) {
        Error_Report("%s() - can't have width or height of zero", name);
        return;
    }
    if (kind == kPerspectiveFov && (a == 0 || b == 0)) {
        Error_Report("%s() - can't have fov or aspect of zero", name);
        return;
    }
    if (!ResultArgumentValid(argc, args, 4, name)) return;
    float m[16];
    if (kind == kOrtho)
        Matrix_BuildOrtho(m, a, b, zNear, zFar);
    else if (kind == kPerspective)
        Matrix_BuildPerspective(m, a, b, zNear, zFar);
    else
        Matrix_BuildPerspectiveFov(m, a * kDegToRad, b, zNear, zFar);
    MatrixAnswer(result, argc, args, 4, m);
}

QF_BUILTIN(F_MatrixBuildOrtho) {
    BuildProjection(result, argc, args, kOrtho);
}
QF_BUILTIN(F_MatrixBuildPerspective) {
    BuildProjection(result, argc, args, kPerspective);
}
QF_BUILTIN(F_MatrixBuildPerspectiveFov) {
    BuildProjection(result, argc, args, kPerspectiveFov);
}

QF_BUILTIN(F_MatrixMultiply) {
    if (argc != 2 && argc != 3) {
        Error_Report("Illegal argument count expected 2 or 3 got %d", argc);
        return;
    }
    if (!ScriptArray_Of(args[0]) || !ScriptArray_Of(args[1])) {
        Error_Report("Illegal argument type expected array");
        return;
    }
    if (!IsScriptMatrix(args[0]) || !IsScriptMatrix(args[1])) {
        Error_Report("Illegal matrix expected array with 16 elements");
        return;
    }
    if (!ResultArgumentValid(argc, args, 2, "matrix_multiply")) return;
    float a[16], b[16], m[16];
    // Both operands are copied before anything is written, so the result argument may be one of
    // the input arrays.
    ReadScriptMatrix(args[0], a);
    ReadScriptMatrix(args[1], b);
    // With row vectors the first matrix acts first: a vertex times this product equals the vertex
    // times a, then times b.
    Matrix_Multiply(m, a, b);
    MatrixAnswer(result, argc, args, 2, m);
}

QF_BUILTIN(F_MatrixInverse) {
    if (argc != 1 && argc != 2) {
        Error_Report("matrix_inverse: Illegal argument count expected 1 got %d", argc);
        return;
    }
    if (!ScriptArray_Of(args[0])) {
        Error_Report("matrix_inverse: Illegal argument type expected array");
        return;
    }
    if (!IsScriptMatrix(args[0])) {
        Error_Report("matrix_inverse: Illegal matrix expected array with 16 elements");
        return;
    }
    if (!ResultArgumentValid(argc, args, 1, "matrix_inverse")) return;
    float a[16], m[16];
    ReadScriptMatrix(args[0], a);
    // A matrix that cannot be inverted answers undefined and reports no error. A result argument
    // keeps its old contents then, so a script has to test the returned value rather than look at
    // its array.
    if (!Matrix_Invert(m, a)) {
        Result_Undefined(result);
        return;
    }
    MatrixAnswer(result, argc, args, 1, m);
}

// The argument count decides the answer's shape: four arguments give three numbers with w taken as
// 1, while five or six give four numbers using the w supplied. For a matrix that moves x by 10,
// the vertex (1, 2, 3) gives (11, 2, 3); with a w of 0 the translation drops out and it gives (1,
// 2, 3, 0).
QF_BUILTIN(F_MatrixTransformVertex) {
    if (argc < 4 || argc > 6) return;
    if (!ScriptArray_Of(args[0])) {
        Error_Report("Illegal argument type");
        return;
    }
    // The products read all 16 elements: a shorter array has no vertex to give.
    if (!IsScriptMatrix(args[0])) {
        Error_Report("matrix_transform_vertex: Illegal matrix expected array with 16 elements");
        return;
    }
    if (argc == 6 && !(ScriptArray_Of(args[5]) && ScriptArray_Length(args[5]) == 4)) {
        Error_Report("matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements");
        return;
    }
    float m[16];
    ReadScriptMatrix(args[0], m);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    double v[4];
    if (argc == 4) {
        for (int j = 0; j < 3; ++j) v[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
        ScriptArray_SetNumbers(result, v, 3);
        return;
    }
    // An undefined w counts as 1, so a script can pass a result array in sixth place without
    // choosing a w.
    const float w = args[4].Kind() == VALUE_UNDEFINED ? 1.0f : Arg_GetFloat(args, 4);
    for (int j = 0; j < 4; ++j) v[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + w * m[12 + j];
    if (argc == 6)
        ScriptArray_Overwrite(args[5], v, 4);
    else
        ScriptArray_SetNumbers(result, v, 4);
}

// ---- The matrix stack.
QF_BUILTIN(F_MatrixStackPush) {
    float m[16];
    const bool withMatrix = argc >= 1;
    if (withMatrix) {
        if (!ScriptArray_Of(args[0])) {
            Error_Report("matrix_stack_push() - argument must be matrix");
            return;
        }
        if (!IsScriptMatrix(args[0])) {
            Error_Report("matrix_stack_push() - matrix not valid");
            return;
        }
        ReadScriptMatrix(args[0], m);
    }
    // At depth 50 the next entry would lie past the end of s_stack, so this test must come before
    // the write below.
    if (s_depth == kStackTop) {
        Error_Report("matrix_stack_push() - stack is full");
        return;
    }
    if (withMatrix)
        Matrix_Multiply(s_stack[s_depth + 1], m, s_stack[s_depth]);
    else
        std::memcpy(s_stack[s_depth + 1], s_stack[s_depth], 64);
    // Raised last, so every error return above leaves the depth as it was.
    ++s_depth;
}

// Popping never fails. Above the bottom only the depth drops, and the old entry stays until a
// later push overwrites it; at depth 0 the bottom entry becomes the identity again, which also
// discards a matrix put there by matrix_stack_set.
QF_BUILTIN(F_MatrixStackPop) {
    if (s_depth > 0) {
        --s_depth;
        return;
    }
    Matrix_Identity(s_stack[0]);
}

QF_BUILTIN(F_MatrixStackSet) {
    if (argc != 1 || !ScriptArray_Of(args[0])) {
        Error_Report("matrix_stack_set() - expects matrix");
        return;
    }
    if (!IsScriptMatrix(args[0])) {
        Error_Report("matrix_stack_set() - Illegal matrix");
        return;
    }
    // Replaces the top without multiplying it by the entry below. Done at depth 0, it changes the
    // base that later pushes build on.
    ReadScriptMatrix(args[0], s_stack[s_depth]);
}

QF_BUILTIN(F_MatrixStackClear) {
    MatrixStack_Reset();
}

// Hands out a copy in a new array, so a script that edits it does not alter the stack.
QF_BUILTIN(F_MatrixStackTop) {
    MatrixAnswer(result, 0, args, 0, s_stack[s_depth]);
}

// Tests the depth alone: the stack still counts as empty after matrix_stack_set has changed the
// bottom entry.
QF_BUILTIN(F_MatrixStackIsEmpty) {
    Result_Number(result, s_depth == 0 ? 1 : 0);
}
} // namespace

// Entry 0 is the only one to restore, since a push writes each higher entry before it becomes the
// top.
void MatrixStack_Reset() {
    s_depth = 0;
    Matrix_Identity(s_stack[0]);
}

// The handlers added with -1 accept an optional result array, so they check argc themselves and
// report a wrong count in their own words. Keep that check when adding another of this sort.
void Function_Matrix_Register() {
    Function_Add("matrix_get", &F_MatrixGet, -1, true);
    Function_Add("matrix_set", &F_MatrixSet, 2, true);
    Function_Add("matrix_build_identity", &F_MatrixBuildIdentity, 0, true);
    Function_Add("matrix_build", &F_MatrixBuild, -1, true);
    Function_Add("matrix_build_lookat", &F_MatrixBuildLookAt, -1, true);
    Function_Add("matrix_build_projection_ortho", &F_MatrixBuildOrtho, -1, true);
    Function_Add("matrix_build_projection_perspective", &F_MatrixBuildPerspective, -1, true);
    Function_Add("matrix_build_projection_perspective_fov", &F_MatrixBuildPerspectiveFov, -1, true);
    Function_Add("matrix_multiply", &F_MatrixMultiply, -1, true);
    Function_Add("matrix_transform_vertex", &F_MatrixTransformVertex, 4, true);
    Function_Add("matrix_inverse", &F_MatrixInverse, -1, true);
}

// Only adds the names; the identity in the bottom entry comes from MatrixStack_Reset, which is not
// called here.
void Function_MatrixStack_Register() {
    Function_Add("matrix_stack_push", &F_MatrixStackPush, 0, true);
    Function_Add("matrix_stack_pop", &F_MatrixStackPop, 0, true);
    Function_Add("matrix_stack_set", &F_MatrixStackSet, 1, true);
    Function_Add("matrix_stack_clear", &F_MatrixStackClear, 0, true);
    Function_Add("matrix_stack_top", &F_MatrixStackTop, 0, true);
    Function_Add("matrix_stack_is_empty", &F_MatrixStackIsEmpty, 0, true);
}
