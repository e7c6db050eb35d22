#version 330 core
// The ring's square surface cut to its inscribed disc: a texel whose centre lies farther from the
// surface's centre than half its side is left transparent, the others keep their colour.
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 o_colour;
void main() {
    if (length(v_uv - vec2(0.5)) > 0.5) {
        o_colour = vec4(0.0);
        return;
    }
    o_colour = texture(qf_BaseTexture, v_uv) * v_colour;
}
