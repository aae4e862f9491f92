// A registry entry known only by its name: it takes part in the registry
// order and answers no command of its own.
#pragma once

#include <memory>
#include <string>

#include "shell/core/module.hpp"

namespace zarvo {

class NamedModule : public Module {
 public:
  explicit NamedModule(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

inline std::shared_ptr<Module> make_named_module(std::string name) {
  return std::make_shared<NamedModule>(std::move(name));
}

}  // namespace zarvo
