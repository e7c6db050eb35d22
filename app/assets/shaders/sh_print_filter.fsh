#version 330 core
// The print preview's grey: each texel's luma (0.299 red, 0.587 green, 0.114 blue) in all three
// channels, its alpha kept, as a black-and-white printer would show the page.
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 o_colour;
void main() {
    vec4 texel = texture(qf_BaseTexture, v_uv);
    float grey = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    o_colour = vec4(vec3(grey), texel.a) * v_colour;
}
