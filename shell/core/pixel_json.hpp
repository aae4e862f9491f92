// Physical positions and sizes as pages receive them: {"x", "y"} and
// {"width", "height"}, in that order.
#pragma once

#include <nlohmann/json.hpp>

#include "shell/core/physical_pixels.hpp"

namespace zarvo {

inline nlohmann::ordered_json position_json(PhysicalPosition p) {
  return nlohmann::ordered_json{{"x", p.x}, {"y", p.y}};
}

inline nlohmann::ordered_json size_json(PhysicalSize s) {
  return nlohmann::ordered_json{{"width", s.width}, {"height", s.height}};
}

}  // namespace zarvo
