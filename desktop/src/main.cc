// velkor-desktop: the desktop program. Start-up in this order: single instance (a
// second start hands over and ends), opener, notifications, process and system facts,
// start with the session; the command table; configuration and asset table on a
// thread with an 8 MiB stack; the window with the web view; the tray; the event loop.
//   velkor-desktop                              the program
//   velkor-desktop --befehl NAME ['{"arg":…}']  one local command without a window
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "assets/asset_table.h"
#include "commands/autostart.h"
#include "commands/local_commands.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "shell/bridge.h"

namespace velkor::desktop {
namespace {

// readlink writes no terminating null, so n is used as the length. If the call fails, the bare
// program name is used instead.
std::string executable_path() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "velkor-desktop";
}

// Used for start-up failures after which the program cannot continue; it exits with status 1.
[[noreturn]] void fatal(const std::string& text) {
  std::cerr << text << std::endl;
  std::exit(1);
}

// Exit codes: 2 for a wrong argument count; 1 for invalid JSON or a command error, with the
// message on stderr; 0 with the answer on stdout.
int run_one_command(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "Aufruf: velkor-desktop --befehl NAME ['JSON-ARGUMENTE']" << std::endl;
    return 2;
  }
  // With exceptions turned off, invalid JSON yields a discarded value instead of throwing. When no
  // argument is given, the arguments are an empty object.
  Json args = Json::parse(argc == 4 ? argv[3] : "{}", nullptr, false);
  if (args.is_discarded()) {
    std::cerr << "Die Argumente sind kein gültiges JSON." << std::endl;
    return 1;
  }
  PosixFileSystem fs;
  DateiAblegen datei_ablegen(fs, process_environment(), system_opener(), std::cerr);
  tam::Tam tam(tam::posix_world(build_settings().app_id, process_environment()));
  CommandTable commands = make_local_commands(datei_ablegen, tam);
  // This must run before call, so that index-based commands have an index in this new process.
  prepare_one_shot(argv[2], tam);
  auto answer = commands.call(argv[2], args);
  if (!answer) {
    std::cerr << answer.error().message << std::endl;
    return 1;
  }
  // The output is compact (indent -1) and not ASCII-escaped. Invalid UTF-8 in strings is replaced
  // instead of throwing.
  std::cout << answer->dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
  return 0;
}

// An empty error means both config and assets are set. run_program dereferences both only after
// checking that.
struct Prepared {
  std::optional<AppConfig> config;
  std::optional<AssetTable> assets;
  std::string error;
};

// Step 3: configuration and asset table, built on a thread with an 8 MiB stack.
Prepared prepare(const BuildSettings& build, const EnvLookup& env, FileSystem& fs) {
  // The thread gets its inputs and output through one struct passed as void*. The pointers stay
  // valid because prepare joins the thread before it returns.
  struct Work {
    const BuildSettings* build;
    const EnvLookup* env;
    FileSystem* fs;
    Prepared out;
  } work{&build, &env, &fs, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 8u << 20 is 8,388,608 bytes, which is 8 MiB.
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* w = static_cast<Work*>(p);
        auto config = load_config(*w->build, *w->env, *w->fs);
        if (!config) {
          w->out.error = config.error().message;
          return nullptr;
        }
        w->out.config = std::move(config).value();
        w->out.assets.emplace(embedded_assets());
        // The configuration loaded, but the asset table has no entry for "/", so start-up is still
        // reported as a failure.
        if (w->out.assets->resolve("/") == nullptr) w->out.error = "Die eingebaute Oberfläche fehlt.";
        return nullptr;
      },
      &work);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(work.out);
}

// The icon as a file for the window system and the tray, kept in the per-user data folder.
std::string write_icon(const AssetTable& assets, const std::string& app_id, const EnvLookup& env, FileSystem& fs) {
  // Any failure returns an empty path. The window then gets no icon, and the tray falls back to
  // the icon name "velkor".
  const EmbeddedAsset* icon = assets.resolve("/icon.svg");
  auto dir = data_home(env);
  if (icon == nullptr || !dir) return "";
  auto bytes = decompress(*icon);
  std::string folder = *dir + "/" + app_id;
  std::string path = folder + "/velkor.svg";
  if (!bytes || !fs.create_directories(folder)) return "";
  auto existing = fs.read_file(path);
  // When the file already holds the same bytes, it is not written again.
  if (existing && *existing == *bytes) return path;
  return fs.replace_file(path, *bytes) ? path : "";
}

class ShellActions final : public TrayActions {
 public:
  explicit ShellActions(Platform& p) : p_(p) {}
  void bring_forward() override { velkor::desktop::bring_forward(p_); }
  void exit(int code) override { p_.quit(code); }

 private:
  Platform& p_;
};

int run_program(int argc, char** argv) {
  std::vector<std::string> original_args(argv, argv + argc);
  BuildSettings build = build_settings();
  EnvLookup env = process_environment();
  PosixFileSystem fs;

  // Step 1: single instance first, so that a second start ends before anything else.
  std::string runtime_dir = env("XDG_RUNTIME_DIR").value_or("/tmp");
  SingleInstance::Outcome outcome;
  // The name combines the app id, the runtime folder (or /tmp) and the user id. A failed claim is
  // only logged, and the program then runs without the single-instance check.
  auto instance = SingleInstance::claim(instance_name(build.app_id, runtime_dir, ::getuid()), outcome);
  if (instance.ok() && outcome == SingleInstance::Outcome::kHandedOver) return 0;
  if (!instance.ok()) std::cerr << "Einzelinstanz nicht verfügbar: " << instance.error().detail << std::endl;

  auto platform = make_platform(argc, argv);
  Opener& opener = system_opener();
  Autostart autostart(fs, env, build.app_id, executable_path());
  // The restart callback below sets this flag, and it is checked only after the event loop ends.
  bool restart = false;

  // Step 2: the command table and the bridge.
  DateiAblegen datei_ablegen(fs, env, opener, std::cerr);
  tam::Tam tam(tam::posix_world(build.app_id, env));
  CommandTable commands = make_local_commands(datei_ablegen, tam);
  Platform* shell = platform.get();
  // The bridge holds addresses of objects on this stack frame, all of which stay alive until
  // run_program returns.
  Bridge bridge({&commands, shell, &opener, &autostart, &shell->notifier(), [shell](int code) { shell->quit(code); },
                 [shell, &restart] {
                   restart = true;
                   shell->quit(0);
                 },
                 os_facts, [shell] { shell->intercept_close(); },
                 [shell](std::function<Result<Json>()> work, Reply done) {
                   shell->run_blocking(std::move(work), std::move(done));
                 }});

  // Step 3.
  Prepared prepared = prepare(build, env, fs);
  // After this check, both optionals in prepared are set, so the dereferences below are valid.
  if (!prepared.error.empty()) fatal(prepared.error);

  // Steps 4 and 5.
  ShellSetup setup;
  setup.config = &*prepared.config;
  setup.assets = &*prepared.assets;
  setup.bridge = &bridge;
  setup.page_facts = Json{{"server", prepared.config->server_url},
                          {"version", build.version},
                          {"appId", build.app_id},
                          {"system", os_facts()}};
  setup.icon_path = write_icon(*prepared.assets, build.app_id, env, fs);
  ShellActions actions(*platform);
  Status built = platform->build(setup);
  // The tray is created only after build succeeds, because create_tray reads the setup that build
  // stored.
  if (built) built = platform->create_tray(actions);
  if (!built) fatal("Das Programm konnte nicht gestartet werden: " + built.error().detail);
  // The fd is watched only when the claim succeeded and actually produced an instance.
  if (instance.ok() && *instance) {
    platform->watch_instance(**instance, [&actions] { actions.bring_forward(); });
  }

  // Step 6.
  int code = platform->run();
  if (restart) {
    // Releasing the instance first lets the new process claim it, instead of handing over to this
    // one and exiting.
    if (instance.ok() && *instance) (*instance)->release();
    std::vector<char*> args;
    // The pointers refer to the strings in original_args, which stay alive through execv. The
    // array ends with the nullptr that execv requires.
    for (auto& a : original_args) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv("/proc/self/exe", args.data());
    // execv returns only when it fails, and errno then holds the reason.
    std::cerr << "Neustart fehlgeschlagen: " << std::strerror(errno) << std::endl;
    return 1;
  }
  return code;
}

}  // namespace
}  // namespace velkor::desktop

// Only an exact "--befehl" as the first argument selects one-shot mode; everything else starts the
// windowed program.
int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--befehl") == 0) return velkor::desktop::run_one_command(argc, argv);
  return velkor::desktop::run_program(argc, argv);
}
