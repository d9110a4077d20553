#version 450
// ImGui vertices are in display pixels; the push constants map them to clip space.
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_colour;

layout(push_constant) uniform Transform {
  vec2 scale;
  vec2 offset;
} transform;

layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 colour;

void main() {
  uv = in_uv;
  colour = in_colour;
  gl_Position = vec4(in_position * transform.scale + transform.offset, 0.0, 1.0);
}
