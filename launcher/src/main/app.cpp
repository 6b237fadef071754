/*
 * Runs the launcher window frame by frame. Each update first drains the event channel that
 * background jobs fill and applies every result, then runs the smoke-test step, then lays out the
 * panels for the signed-in or signed-out screen. A successful sign-in does four things in order:
 * it stores the session, saves the settings, starts the job that refreshes the lists and asks the
 * patcher for a check.
 */
#include "main/app.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "common/overloaded.h"
#include "main/environment.h"
#include "main/game_start.h"
#include "main/jobs.h"
#include "main/platform/secret_store.h"
#include "main/screens/launcher_update.h"
#include "main/screens/news_and_worlds.h"
#include "main/screens/panels.h"
#include "main/screens/patch_controls.h"
#include "main/screens/sign_in.h"
#include "main/screens/title_bar.h"

namespace dorva {
namespace {

// The smoke-test line for a state; empty for the states that print nothing.
std::string smoke_line(const PatchState& state) {
  // Each state that prints maps to one fixed text, so smoke_test_step can compare it with notice
  // and print each state once.
  if (auto* s = std::get_if<PatchState::UpToDate>(&state.value)) {
    return "[smoke] up to date: build " + s->build;
  }
  if (auto* s = std::get_if<PatchState::UpdateAvailable>(&state.value)) {
    return "[smoke] update available " + s->build + ": " + std::to_string(s->file_count) +
           " files, " + std::to_string(s->bytes) + " bytes \u2014 installing";
  }
  if (auto* s = std::get_if<PatchState::Failed>(&state.value)) {
    return "[smoke] patch failed: " + s->message;
  }
  // Any other state gives an empty line, and smoke_test_step returns early for it.
  return {};
}

}  // namespace

// Delegates to the private constructor so the channel is made once and its two ends are split
// between events_tx and events_rx.
LauncherApp::LauncherApp(LauncherSettings settings, AppParts parts)
    : LauncherApp(std::move(settings), std::move(parts), make_channel<AppEvent>()) {}

// Members are set up in declaration order, and account_input reads the member settings; this works
// only because settings is declared before account_input.
LauncherApp::LauncherApp(LauncherSettings initial, AppParts parts,
                         std::pair<Sender<AppEvent>, Receiver<AppEvent>> channel)
    : events_rx(std::move(channel.second)),
      events_tx(std::move(channel.first)),
      patch_tx(std::move(parts.patch_tx)),
      settings(std::move(initial)),
      account_input(settings.account),
      api(std::move(parts.api)),
      patch_state(std::move(parts.patch_state)),
      install_dir_shared(std::move(parts.install_dir_shared)),
      secrets(std::move(parts.secrets)),
      urls(std::move(parts.urls)),
      folders(std::move(parts.folders)) {}

void LauncherApp::update() {
  // Everything that arrived before this frame is applied before anything is drawn.
  while (auto event = events_rx.try_recv())
    apply(std::move(*event));

  smoke_test_step();

  // The window shell draws the next frame within 250 ms whatever happens; that is how job
  // results reach the screen without input.

  PanelLayout panels;
  if (launcher_update) {
    const std::string version = launcher_update->version;
    panels.top("launcher_update", [&] { launcher_update_row(*this, version); });
  }
  if (signed_in) {
    // One copy of the patch state is taken per frame and handed to the controls, so they draw from
    // a single value even if the patcher publishes a new one meanwhile.
    const PatchState state = patch_state->get();
    panels.top("title_bar", [&] { title_bar(*this); });
    panels.bottom(
        "patch_controls", [&] { patch_controls(*this, state); }, 110.0f);
    panels.central("news_and_worlds", [&] { news_and_worlds(*this); });
  } else {
    panels.central("sign_in", [&] { sign_in_screen(*this); });
  }
}

void LauncherApp::apply(AppEvent event) {
  std::visit(Overloaded{
                 [&](AppEvent::SignedIn& e) {
                   // Cleared first so the sign-in screen stops waiting whatever follows.
                   signing_in = false;
                   // The account name is read here and by the secret-store write before profile
                   // takes e.profile by move; reordering these would read a moved-from name.
                   settings.account = e.profile.account;
                   // The refresh token is stored only when the user asked to be remembered, under
                   // kSecretServiceName with the account as user name.
                   if (settings.remember) {
                     secrets->write(kSecretServiceName, e.profile.account, e.refresh_token);
                   }
                   save_settings(settings);
                   profile = std::move(e.profile);
                   signed_in = true;
                   refresh_lists();
                   patch_tx.send(PatchCommand::Check);
                 },
                 [&](AppEvent::SignInFailed& e) {
                   signing_in = false;
                   sign_in_error = std::move(e.message);
                 },
                 [&](AppEvent::ProfileLoaded& e) { profile = std::move(e.profile); },
                 [&](AppEvent::WorldsLoaded& e) {
                   // std::string orders by unsigned bytes, a prefix first; equal names keep their
                   // order.
                   std::stable_sort(
                       e.worlds.begin(), e.worlds.end(),
                       [](const WorldInfo& a, const WorldInfo& b) { return a.name < b.name; });
                   // The last world played is looked up after sorting, so the index refers to the
                   // sorted list.
                   const auto match =
                       std::find_if(e.worlds.begin(), e.worlds.end(),
                                    [&](const auto& w) { return w.id == settings.last_world; });
                   // Example: worlds named b, a and c, with last_world the id of c, sort to a, b,
                   // c and select 2. No match selects 0, which for an empty list is past the end
                   // and so means none.
                   selected_world = match == e.worlds.end()
                                        ? 0
                                        : static_cast<std::size_t>(match - e.worlds.begin());
                   worlds = std::move(e.worlds);
                 },
                 [&](AppEvent::NewsLoaded& e) { news = std::move(e.news); },
                 [&](AppEvent::TicketGranted& e) {
                   // start_game returns the text to show on success and on failure alike, so
                   // launching is cleared either way.
                   notice = start_game(settings.install_dir, e);
                   launching = false;
                 },
                 [&](AppEvent::TicketFailed& e) {
                   notice = std::move(e.message);
                   launching = false;
                 },
                 [&](AppEvent::LauncherUpdateAvailable& e) {
                   // A later offer replaces an earlier one.
                   launcher_update = LauncherUpdateOffer{std::move(e.version), std::move(e.sha256)};
                 },
                 [&](AppEvent::SelfUpdateFailed& e) {
                   self_updating = false;
                   self_update_error = std::move(e.message);
                 },
             },
             event.value);
}

void LauncherApp::smoke_test_step() {
  // Compares the optional with "1", so an unset variable or one that is not valid UTF-8 turns the
  // step off.
  if (env_text("DORVA_LAUNCHER_AUTOINSTALL") != "1")
    return;
  const PatchState state = patch_state->get();
  std::string line = smoke_line(state);
  // A line equal to notice was already printed; this check keeps Install from being sent again on
  // every frame while the state stays UpdateAvailable.
  if (line.empty() || line == notice)
    return;
  if (state.is<PatchState::UpdateAvailable>())
    patch_tx.send(PatchCommand::Install);
  notice = std::move(line);
  // Flushed at once so a process reading standard output sees each line as it happens, even
  // through a pipe.
  std::fputs(notice.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void LauncherApp::refresh_lists() {
  // The job is handed the backend client and the event sender; whatever it sends is applied at the
  // start of a later update.
  spawn_job(refresh_lists_job, api, events_tx);
}

}  // namespace dorva
