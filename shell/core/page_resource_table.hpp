// The native objects pages made through commands (images, menus, menu
// items), kept under random ids that pages pass back as "rid".  There is one
// table per web view, one per window and one for the application, each
// behind its own lock, taken for one lookup, insertion or removal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zarvo {

using ResourceId = std::uint32_t;

// What a table holds; an object lives as long as its last holder.
class PageResource {
 public:
  virtual ~PageResource() = default;
};

using PageResourcePtr = std::shared_ptr<PageResource>;

// "The resource id {} is invalid."
std::string invalid_resource_id_text(ResourceId id);

// 4 bytes of the operating system's random source in machine byte order.  A
// failing source ends the process (a report on standard error, then abort):
// nothing a page asked for can go on without an id.
ResourceId draw_resource_id();

class PageResourceTable {
 public:
  using IdSource = std::function<ResourceId()>;

  PageResourceTable() : draw_(draw_resource_id) {}
  explicit PageResourceTable(IdSource draw) : draw_(std::move(draw)) {}
  PageResourceTable(const PageResourceTable&) = delete;
  PageResourceTable& operator=(const PageResourceTable&) = delete;

  // Stores the object under a fresh id, drawn again while the id is taken:
  // an entry is never replaced.
  ResourceId add(PageResourcePtr object);

  // The object under id, or null.
  PageResourcePtr find(ResourceId id) const;
  // The object under id when it is a T, else null.
  template <class T>
  std::shared_ptr<T> find_as(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(find(id));
  }

  // Removes the entry and hands its object back (null when there was none),
  // so that the object goes, if it is the last reference, outside the lock.
  PageResourcePtr take(ResourceId id);

  // Drops every entry; the objects go outside the lock.
  void clear();

  std::size_t size() const;

 private:
  IdSource draw_;
  mutable std::mutex mutex_;
  std::map<ResourceId, PageResourcePtr> entries_;
};

}  // namespace zarvo
