#pragma once
// The error a window raises at initialisation when its layout cannot be used: a
// missing or malformed layout file, an unknown control class, a bad attribute
// value, or a missing essential control. The message names the file and, where
// it applies, the control and the line.
#include <stdexcept>
#include <string>

namespace Lumoba::UI {

class LayoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace Lumoba::UI
