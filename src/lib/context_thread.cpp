#include "src/lib/context_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "context/build_shell_context.hpp"
#include "context/shell_context_builder.hpp"
#include "shell/base/os_error_text.hpp"

namespace ferrowind {
namespace {

struct ThreadJob {
  zarvo::AssetTable assets;
  std::optional<zarvo::ShellContext> context;
};

// The thread's body.  Nothing may unwind into the thread library: a failed
// build leaves `context` empty, which is how the thread "ends abnormally".
void* build_on_thread(void* raw) noexcept {
  auto* job = static_cast<ThreadJob*>(raw);
  // Named from inside, before any report can name it.  The system keeps 15
  // bytes of a name: "generated zarvo".
  std::string shown(context_thread_name.substr(0, 15));
  pthread_setname_np(pthread_self(), shown.c_str());
  try {
    job->context.emplace(build_shell_context(std::move(job->assets)));
  } catch (const ContextBuildPanic&) {
    // The builder has written its report already.
  } catch (const std::exception& error) {
    std::fprintf(stderr, "thread \"%.*s\" failed: %s\n", int(context_thread_name.size()),
                 context_thread_name.data(), error.what());
  } catch (...) {
    std::fprintf(stderr, "thread \"%.*s\" failed\n", int(context_thread_name.size()),
                 context_thread_name.data());
  }
  return nullptr;
}

}  // namespace

std::expected<zarvo::ShellContext, ContextThreadError> build_context_on_thread(
    zarvo::AssetTable assets) {
  ThreadJob job{std::move(assets), std::nullopt};
  auto not_started = [](int code) {
    return std::unexpected(ContextThreadError{
        ContextThreadFailure::not_started,
        "unable to create thread with 8MiB stack: " + zarvo::os_error_text(code)});
  };

  pthread_attr_t attributes;
  if (int rc = pthread_attr_init(&attributes); rc != 0) return not_started(rc);
  int rc = pthread_attr_setstacksize(&attributes, context_thread_stack_size);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, build_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return not_started(rc);

  pthread_join(thread, nullptr);

  if (!job.context) {
    return std::unexpected(ContextThreadError{
        ContextThreadFailure::panicked, "the generated Zarvo `Context` panicked during creation"});
  }
  return std::move(*job.context);
}

}  // namespace ferrowind
