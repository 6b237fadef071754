// The signed-in window in real toolkit frames: a LauncherApp of AppFixture with a profile, drawn
// by its own frame update, and the patcher's state set by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "main/app_fixture.h"
#include "main/headless_ui.h"

namespace dorva::testing {

inline Profile profile_of(std::string account, bool game_access = true) {
  Profile p;
  p.account = std::move(account);
  p.game_access = game_access;
  return p;
}

inline WorldInfo world_of(std::string id, std::string name, std::string required_version = "") {
  WorldInfo w;
  w.id = std::move(id);
  w.name = std::move(name);
  w.region = "EU";
  w.ruleset = "Standard";
  w.required_version = std::move(required_version);
  w.max_population = 2000;
  w.population = 100;
  w.online = true;
  return w;
}

class SignedInWindow : public ::testing::Test, protected AppFixture {
 protected:
  void SetUp() override {
    make_app();
    app->profile = profile_of("ana");
    app->signed_in = true;
    settle();
  }

  void draw() { ui.frame(frame); }
  // Panels that fit their contents take their place from their second frame on.
  void settle() {
    draw();
    draw();
  }
  void publish(PatchState::Value state) {
    set_patch_state(*patch_state, PatchState{std::move(state)});
    settle();
  }
  // The pointer away from every widget, and a frame drawn so.
  void pointer_away() {
    ImGui::GetIO().MousePos = {-1000, -1000};
    draw();
  }

  HeadlessUi ui;
  std::function<void()> frame = [this] { app->update(); };
};

}  // namespace dorva::testing
