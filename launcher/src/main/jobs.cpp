/*
 * Holds the bodies of the background jobs and the two reports that spawn_job makes. Each job asks
 * the shared client and turns each successful answer into an AppEvent on the channel, so the
 * user-interface thread learns of results only through those events.
 */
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
  if (auto profile = api->account())
    events.send(AppEvent{AppEvent::ProfileLoaded{std::move(*profile)}});
}

void ticket_job(std::string world_id, std::shared_ptr<ApiClient> api, Sender<AppEvent> events) {
  auto ticket = api->ticket(world_id);
  if (!ticket) {
    events.send(AppEvent{AppEvent::TicketFailed{std::move(ticket.error())}});
    return;
  }
  // world_id is moved into the event only after the request has used it, so the granted ticket
  // carries the world that was asked for.
  events.send(AppEvent{AppEvent::TicketGranted{.host = std::move(ticket->host),
                                               .ticket = std::move(ticket->ticket),
                                               .world_id = std::move(world_id),
                                               .port = ticket->port}});
}

}  // namespace dorva
