#version 330 core
// The capture drawn as it is: position through the runner's matrices, colour and texture
// coordinate passed on.
layout(std140) uniform Globals { mat4 qf_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    gl_Position = qf_Matrices[4] * vec4(in_POSITION0, 1.0);
    v_uv = in_TEXCOORD0;
    v_colour = in_COLOR0;
}
