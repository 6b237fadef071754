#include "main/jobs.h"

#include "net/api_client.h"

namespace dorva {
namespace detail {

void thread_spawn_failed(const std::system_error& error) {
  std::fprintf(stderr, "failed to spawn thread: %s\n", error.what());
  std::abort();
}

void job_fault(const char* what) {
  std::fprintf(stderr, "job failed: %s\n", what);
}

}  // namespace detail

void refresh_lists_job(std::shared_ptr<ApiClient> api, Sender<AppEvent> events) {
  if (auto worlds = api->worlds())
    events.send(AppEvent{AppEvent::WorldsLoaded{std::move(*worlds)}});
  if (auto news = api->news())
    events.send(AppEvent{AppEvent::NewsLoaded{std::move(*news)}});
  if (auto profile = api->account()) {
    events.send(AppEvent{AppEvent::ProfileLoaded{std::move(*profile)}});
  }
}

}  // namespace dorva
