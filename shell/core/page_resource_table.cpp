#include "shell/core/page_resource_table.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/base/os_random.hpp"

namespace zarvo {

std::string invalid_resource_id_text(ResourceId id) {
  return "The resource id " + std::to_string(id) + " is invalid.";
}

ResourceId draw_resource_id() {
  std::array<std::uint8_t, sizeof(ResourceId)> bytes{};
  if (auto filled = fill_from_os_random(bytes); !filled) {
    std::fprintf(stderr, "cannot draw a resource id: %s\n", filled.error().c_str());
    std::abort();
  }
  ResourceId id = 0;
  std::memcpy(&id, bytes.data(), sizeof id);
  return id;
}

ResourceId PageResourceTable::add(PageResourcePtr object) {
  std::lock_guard lock(mutex_);
  ResourceId id = draw_();
  while (entries_.contains(id)) id = draw_();
  entries_.emplace(id, std::move(object));
  return id;
}

PageResourcePtr PageResourceTable::find(ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second;
}

PageResourcePtr PageResourceTable::take(ResourceId id) {
  std::lock_guard lock(mutex_);
  auto node = entries_.extract(id);
  return node ? std::move(node.mapped()) : nullptr;
}

void PageResourceTable::clear() {
  std::map<ResourceId, PageResourcePtr> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(entries_);
  }
}

std::size_t PageResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace zarvo
