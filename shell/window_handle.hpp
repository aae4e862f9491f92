// A window as the rest of the framework sees it.  Skeleton: the start-up work
// fills in what the window needs; later window commands extend it.
#pragma once

#include <memory>
#include <string>

namespace zarvo {

class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual const std::string& label() const = 0;
};

}  // namespace zarvo
