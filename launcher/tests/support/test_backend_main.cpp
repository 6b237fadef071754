// dorvantelm-test-backend: the test backend as a program, for end-to-end tests and demos.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_backend.h"

namespace {

// Runs the launcher's test backend as a standalone server, configured entirely from the command
// line. main parses every option into locals first, rejecting bad input through usage_error, and
// only then builds a TestBackend and applies the settings in a fixed order. It prints one line per
// answered request to stdout and flushes each line, so a test reading the pipe sees it at once.
// The main thread then blocks in sigwait: each SIGUSR1 releases held file answers, and SIGINT or
// SIGTERM ends the program with status 0.
constexpr char kHelp[] = R"(Usage: dorvantelm-test-backend [options]

Serves the launcher's backend on 127.0.0.1 until it is killed. Prints its base URL
(http://127.0.0.1:PORT) as the first line, then one line per request answered and, after
each game ticket it grants, a line "ticket TICKET".

Options:
  --build DIR              publish the files below DIR as the game build
  --version TEXT           version of that build (default 1.0.0)
  --base PATH              URL path below which the build's files are served (default /build)
  --files DIR              serve the files below DIR below /files
  --launcher FILE          serve FILE as /files/DorvantelmLauncher-linux and offer it in the
                           build list with its SHA-256
  --launcher-version TEXT  the launcher version the build list names with it (default 9.9.9)
  --account NAME:PASSWORD  an account that can sign in, with game access (repeatable)
  --sample                 serve sample news and worlds
  --worlds N               serve N generated worlds (after --sample: in place of its worlds)
  --news N                 serve N generated news posts (likewise)
  --raw PATH=FILE          answer GET PATH with the bytes of FILE, e.g. a large build list
  --hold-files BYTES       hold every answer for a file after its first BYTES bytes until
                           the backend gets SIGUSR1
  --cut PATH=BYTES         answer GET PATH with its headers and the first BYTES bytes of its
                           body, then close the connection (repeatable)
  --port N                 listen on port N instead of a free one
  --help                   show this text
)";

// Exits with status 2, which keeps bad usage apart from status 1 (a runtime failure) and status 0
// (--help or a normal stop).
[[noreturn]] void usage_error(std::string_view message) {
  std::cerr << "dorvantelm-test-backend: " << message << "\n\n" << kHelp;
  std::exit(2);
}

// A count of bytes written in decimal, and nothing else.
std::size_t byte_count(std::string_view text) {
  // from_chars accepts no sign or leading space, and reports overflow as an error, so "-1", " 5"
  // and a value above SIZE_MAX are all refused.
  std::size_t bytes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  // The end check rejects trailing text: "12k" parses 12 but leaves "k", so it fails.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    usage_error("bad byte count " + std::string(text));
  return bytes;
}

void add_sample_content(dorva::testing::TestBackend& backend, const std::string& version) {
  // These are fixed posts, each with a title, a body and a number that decreases down the list.
  backend.set_news({
      {"Winter festival", "Snow has reached the northern cities. Festival quests run all month.",
       1733011200},
      {"Patch notes", "Faster loading of the world map and fixes to the crafting window.",
       1732406400},
      {"Welcome", "The gates are open. See you in Dorvantelm!", 1731801600},
  });
  // Only the us-1 world carries the configured build version; the other two get an empty string in
  // that position.
  backend.set_worlds({
      {"eu-1", "Aldermoor", "EU", "Standard", false, "", 2000, 1432, true},
      {"us-1", "Brightwater", "US", "Hardcore", false, version, 1500, 211, true},
      {"eu-2", "Cinderfall", "EU", "Standard", true, "", 2000, 0, false},
  });
}

std::vector<dorva::WorldInfo> generated_worlds(int count, const std::string& version) {
  std::vector<dorva::WorldInfo> worlds;
  for (int i = 0; i < count; ++i) {
    // Each field cycles with i. For i = 0 this gives "w-0", "World 1000", "US", "Hardcore", true,
    // "" and 2000, then 0 and false. For i = 5 it gives "w-5", "World 1005", "EU", "Standard",
    // false, version and 2000, then 185 and false.
    worlds.push_back({"w-" + std::to_string(i), "World " + std::to_string(1000 + i),
                      i % 2 ? "EU" : "US", i % 3 ? "Standard" : "Hardcore", i % 17 == 0,
                      i % 4 ? version : "", 2000, (i * 37) % 2100, i % 5 != 0});
  }
  return worlds;
}

std::vector<dorva::NewsPost> generated_news(int count) {
  std::vector<dorva::NewsPost> news;
  for (int i = 0; i < count; ++i) {
    // The number drops by 86400 per post, so post 2 gets 1733011200 − 172800.
    news.push_back({"Patch notes " + std::to_string(i),
                    "Faster loading of the world map and fixes to the crafting window.",
                    1733011200 - i * 86400});
  }
  return news;
}

}  // namespace

int main(int argc, char** argv) {
  std::string build_dir;
  std::string version = "1.0.0";
  std::string base = "/build";
  std::string files_dir;
  std::string launcher_file;
  std::string launcher_version = "9.9.9";
  bool sample = false;
  std::optional<std::size_t> hold_bytes;
  // A value of -1 means the option was not given; a given count is always at least 0.
  int world_count = -1, news_count = -1;
  dorva::testing::BackendOptions options;
  std::vector<std::pair<std::string, std::string>> accounts;
  std::vector<std::pair<std::string, std::string>> raw_files;
  std::vector<std::pair<std::string, std::size_t>> cut_offs;

  // Copying argv into string_views lets the loop compare each argument with == instead of strcmp.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // This consumes the next argument by advancing i, so the loop does not treat the value as an
    // option. It reports an error if the option is the last argument.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size())
        usage_error(std::string(arg) + " needs a value");
      return std::string(args[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (arg == "--build") {
      build_dir = value();
    } else if (arg == "--version") {
      version = value();
    } else if (arg == "--base") {
      base = value();
    } else if (arg == "--files") {
      files_dir = value();
    } else if (arg == "--launcher") {
      launcher_file = value();
    } else if (arg == "--launcher-version") {
      launcher_version = value();
    } else if (arg == "--sample") {
      sample = true;
    } else if (arg == "--account" || arg == "--raw") {
      const std::string pair = value();
      // The split is at the first separator. An --account password may therefore contain ':' but a
      // name may not, and a --raw file may contain '=' but a path may not. split == 0 rejects an
      // empty name or path.
      const std::size_t split = pair.find(arg == "--account" ? ':' : '=');
      if (split == std::string::npos || split == 0)
        usage_error("malformed " + std::string(arg));
      auto& list = arg == "--account" ? accounts : raw_files;
      list.emplace_back(pair.substr(0, split), pair.substr(split + 1));
    } else if (arg == "--worlds" || arg == "--news") {
      const std::string text = value();
      const int count = std::atoi(text.c_str());
      // atoi yields 0 for non-numeric text, so 0 is accepted only when written literally as "0".
      if (count < 0 || (count == 0 && text != "0"))
        usage_error("bad count " + text);
      (arg == "--worlds" ? world_count : news_count) = count;
    } else if (arg == "--hold-files") {
      hold_bytes = byte_count(value());
    } else if (arg == "--cut") {
      const std::string pair = value();
      // rfind splits at the last '=', so the path may itself contain '=' while the byte count
      // after it may not.
      const std::size_t split = pair.rfind('=');
      if (split == std::string::npos || split == 0)
        usage_error("malformed --cut");
      cut_offs.emplace_back(pair.substr(0, split), byte_count(pair.substr(split + 1)));
    } else if (arg == "--port") {
      const std::string text = value();
      const int port = std::atoi(text.c_str());
      // 0 is refused, so an explicit --port always names a real port; when the option is absent,
      // options.port keeps its default.
      if (port <= 0 || port > 65535)
        usage_error("bad port " + text);
      options.port = static_cast<std::uint16_t>(port);
    } else {
      usage_error("unknown option " + std::string(arg));
    }
  }

  try {
    // Block the signals before any thread starts, so that only sigwait below takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    // The sigset is reused below by sigwait, so a signal added here is also one the main loop
    // waits for.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Everything from here on uses the fully parsed options, so configuration order does not
    // depend on the order of the arguments.
    dorva::testing::TestBackend backend(options);
    if (!build_dir.empty())
      backend.publish_build(build_dir, version, base);
    if (!files_dir.empty())
      backend.serve_folder("/files", files_dir);
    if (!launcher_file.empty())
      backend.publish_launcher(launcher_file, launcher_version);
    if (sample)
      add_sample_content(backend, version);
    // This runs after add_sample_content, so generated worlds replace the sample worlds rather
    // than the other way round.
    if (world_count >= 0)
      backend.set_worlds(generated_worlds(world_count, version));
    if (news_count >= 0)
      backend.set_news(generated_news(news_count));
    if (hold_bytes)
      backend.hold_files(*hold_bytes);
    for (auto& [name, password] : accounts) {
      backend.add_account(password, dorva::testing::sample_profile(name));
    }
    for (auto& [path, bytes] : cut_offs)
      backend.cut_off(path, bytes);
    for (auto& [path, file] : raw_files) {
      dorva::testing::Answer answer = dorva::testing::Answer::of_file(file);
      // Every raw answer is labelled as JSON, whatever the file holds.
      answer.content_type = "application/json; charset=utf-8";
      backend.set_answer(path, std::move(answer));
    }
    // The callback captures backend by reference. This holds only because backend lives in this
    // block until main returns.
    backend.on_request([&backend](const dorva::testing::RecordedRequest& request, int status) {
      std::printf("%s %s %d\n", request.method.c_str(), request.target.c_str(), status);
      // The ticket line follows only a successful ticket request, and it reads the ticket the
      // backend recorded last.
      if (request.target == "/api/game/ticket" && status == 200)
        std::printf("ticket %s\n", backend.last_ticket().c_str());
      std::fflush(stdout);
    });
    // This line is written after all configuration, so a test can take the first stdout line as
    // the base URL.
    std::printf("%s\n", backend.base_url().c_str());
    std::fflush(stdout);

    // SIGUSR1 opens the file gate; the others stop the backend.
    int received = 0;
    // The loop stops on SIGINT, SIGTERM or a sigwait failure. All three return 0 and destroy
    // backend on the way out.
    while (sigwait(&signals, &received) == 0 && received == SIGUSR1)
      backend.open_files();
    return 0;
  } catch (const std::exception& error) {
    // Exceptions thrown while setting up the backend (for example, an unreadable --build or --raw
    // path) end up here with status 1.
    std::cerr << "dorvantelm-test-backend: " << error.what() << '\n';
    return 1;
  }
}
