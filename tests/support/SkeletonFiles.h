// A small skeleton of our own for the skeleton tests, the fuzz seeds and the benchmark: three
// bones in a chain (root, upper 10 units along the root, lower 5 along upper) and two slots
// showing 8 x 4 regions on upper and lower, a bounding box on lower, and animations that turn,
// lift, fire events and swap attachments.
#pragma once

namespace test_support {

inline const char* kSkeletonAtlas = R"(
arm.png
size: 16,16
format: RGBA8888
filter: Linear,Linear
repeat: none
upper
  rotate: false
  xy: 0, 0
  size: 8, 4
lower
  rotate: false
  xy: 8, 0
  size: 8, 4
lower-alt
  bounds: 0, 8, 8, 4
)";

inline const char* kSkeletonJson = R"({
  "skeleton": {"width": 20, "height": 10},
  "bones": [
    {"name": "root"},
    {"name": "upper", "parent": "root", "x": 10, "length": 5},
    {"name": "lower", "parent": "upper", "x": 5, "length": 5}
  ],
  "slots": [
    {"name": "arm", "bone": "upper", "attachment": "upper"},
    {"name": "hand", "bone": "lower", "attachment": "lower", "color": "ff8000ff", "blend": "additive"},
    {"name": "hit", "bone": "lower", "attachment": "box"}
  ],
  "skins": [
    {"name": "default", "attachments": {
      "arm": {"upper": {"x": 4, "width": 8, "height": 4}},
      "hand": {"lower": {"x": 4, "width": 8, "height": 4},
               "lower-alt": {"x": 4, "width": 8, "height": 4}},
      "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [0, -2, 8, -2, 8, 2, 0, 2]}}
    }},
    {"name": "gloved", "attachments": {
      "hand": {"lower": {"path": "lower-alt", "x": 4, "width": 8, "height": 4}}
    }}
  ],
  "events": {"step": {"int": 3, "float": 0.5, "string": "left"}, "land": {}},
  "animations": {
    "swing": {
      "bones": {"upper": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
      "events": [{"time": 0, "name": "step"}, {"time": 0.5, "name": "land", "int": 7}]
    },
    "lift": {
      "bones": {"root": {"translate": [{"time": 0, "y": 10}]},
                "upper": {"rotate": [{"time": 0, "angle": -90}, {"time": 2, "angle": -90}]}},
      "slots": {"hand": {"attachment": [{"time": 1, "name": "lower-alt"}],
                         "color": [{"time": 0, "color": "ffffffff"}, {"time": 2, "color": "00000000"}]}}
    },
    "grow": {
      "bones": {"lower": {"scale": [{"time": 0, "x": 1, "y": 1, "curve": "stepped"}, {"time": 1, "x": 2, "y": 3}]}}
    }
  }
})";

} // namespace test_support
