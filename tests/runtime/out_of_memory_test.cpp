// The program's allocation failure: a report naming the size, then an abort.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// More than any address space holds, so the allocation fails at once.
volatile std::size_t too_much = std::size_t{1} << 62;

// Kept, so that the compiler cannot leave the allocation out.
template <class T>
void keep(T* p) {
  T* volatile kept = p;
  (void)kept;
}

struct alignas(64) Wide {
  char bytes[64];
};

TEST(OutOfMemoryDeathTest, AFailedAllocationAbortsNamingTheSize) {
  EXPECT_EXIT(keep(new char[too_much]), testing::KilledBySignal(SIGABRT),
              "^memory allocation of 4611686018427387904 bytes failed\n$");
  EXPECT_EXIT(keep(operator new(too_much)), testing::KilledBySignal(SIGABRT),
              "memory allocation of 4611686018427387904 bytes failed");
  EXPECT_EXIT(keep(new Wide[too_much / 64]), testing::KilledBySignal(SIGABRT),
              "memory allocation of 4611686018427387904 bytes failed");
}

TEST(OutOfMemory, TheNothrowFormsStillAnswerNull) {
  EXPECT_EQ(new (std::nothrow) char[too_much], nullptr);
  EXPECT_EQ(new (std::nothrow) Wide[too_much / 64], nullptr);
  auto* small = new (std::nothrow) Wide[2];
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 64, 0u);
  delete[] small;
  auto* none = new char[0];
  EXPECT_NE(none, nullptr);
  delete[] none;
}

}  // namespace
