/*
 * Checks two lookup containers, the plug-in registry keyed by module name and the managed state
 * keyed by type. They treat duplicates in opposite ways: a module added under a name in use
 * replaces the old one and moves to the end, while a second value of a type is refused and the
 * first stays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/managed_state.hpp"
#include "shell/core/named_module.hpp"
#include "shell/core/plugin_registry.hpp"

namespace zarvo {
namespace {

std::vector<std::string> names(PluginRegistry& registry) {
  std::vector<std::string> out;
  for (auto& e : registry.snapshot()) out.emplace_back(e->name());
  return out;
}

TEST(PluginRegistry, AppendsInOrderAndReplacesSameNameAtTheEnd) {
  PluginRegistry registry;
  auto first_b = make_named_module("b");
  registry.add(make_named_module("a"));
  registry.add(first_b);
  registry.add(make_named_module("c"));
  auto second_b = make_named_module("b");
  registry.add(second_b);
  EXPECT_EQ(names(registry), (std::vector<std::string>{"a", "c", "b"}));
  // Shared pointers compare by address, which tells the two modules named b apart.
  EXPECT_EQ(registry.find("b"), second_b);
  EXPECT_NE(registry.find("b"), first_b);
  EXPECT_EQ(registry.find("missing"), nullptr);
}

TEST(PluginRegistry, LockIsReentrantForHooksOnTheSameThread) {
  PluginRegistry registry;
  registry.add(make_named_module("a"));
  // find runs inside the callback while with_entries holds the lock; a lock that is not recursive
  // would hang here.
  auto found = registry.with_entries([&](auto&) { return registry.find("a"); });
  EXPECT_NE(found, nullptr);
}

struct Counter {
  int value = 0;
};
struct Declared;  // only declared: the state is keyed by the pointer type

TEST(ManagedState, KeepsTheFirstValueOfAType) {
  ManagedState state;
  EXPECT_TRUE(state.manage(std::make_shared<Counter>(Counter{1})));
  EXPECT_FALSE(state.manage(std::make_shared<Counter>(Counter{2})));
  ASSERT_NE(state.get<Counter>(), nullptr);
  EXPECT_EQ(state.get<Counter>()->value, 1);
  EXPECT_EQ(state.get<std::string>(), nullptr);
}

TEST(ManagedState, TypesThatAreOnlyDeclaredCanBeStored) {
  ManagedState state;
  // The type is incomplete, so shared_ptr could not delete it by itself. The deleter casts back to
  // int, the type really allocated.
  std::shared_ptr<Declared> value(reinterpret_cast<Declared*>(new int(7)),
                                  [](Declared* p) { delete reinterpret_cast<int*>(p); });
  EXPECT_TRUE(state.manage(value));
  EXPECT_EQ(state.get<Declared>(), value);
}

}  // namespace
}  // namespace zarvo
