// Background jobs: each runs on a detached thread of its own and reports through `AppEvent`s.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "common/channel.h"
#include "main/events.h"

namespace dorva {

class ApiClient;

namespace detail {
[[noreturn]] void thread_spawn_failed(const std::system_error& error);
void job_fault(const char* what);
}  // namespace detail

// Runs `body(args...)` on a new detached thread. A fault inside the job ends that job only, with
// a report on standard error. A thread that cannot be started stops the process: ordinary use
// never gets there.
template <class Body, class... Args>
void spawn_job(Body body, Args... args) {
  try {
    std::thread([body = std::move(body), ... args = std::move(args)]() mutable {
      try {
        body(std::move(args)...);
      } catch (const std::exception& e) {
        detail::job_fault(e.what());
      } catch (...) {
        detail::job_fault("unknown exception");
      }
    }).detach();
  } catch (const std::system_error& e) {
    detail::thread_spawn_failed(e);
  }
}

// The lists job: the worlds, the news, then the account, each sent as it arrives. Failures are
// dropped: the lists keep what they had.
void refresh_lists_job(std::shared_ptr<ApiClient> api, Sender<AppEvent> events);

// The game ticket for `world_id`: sends `TicketGranted` with the answer's server and ticket and
// this world id, or `TicketFailed` with the error text.
void ticket_job(std::string world_id, std::shared_ptr<ApiClient> api, Sender<AppEvent> events);

}  // namespace dorva
