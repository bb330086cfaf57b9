// Runs a program binary headless as a child process and collects what it left.
#include "tests/support/scenario.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// The child's environment: ours without any VEXA_* setting, then the scenario's.
std::vector<std::string> ChildEnvironment(const Scenario& scenario, const fs::path& folder) {
  // A later assignment to a name replaces the earlier one: inherited variables come first, then
  // the settings below, then the scenario's own, which can therefore override even VEXA_VIDEO.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals == std::string::npos || text.rfind("VEXA_", 0) == 0) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  variables["VEXA_VIDEO"] = "headless";
  variables["VEXA_SPEED"] = scenario.maxSpeed ? "max" : "authentic";
  variables["VEXA_KEYS"] = scenario.keys;
  variables["VEXA_SNAPSHOTS"] = (folder / "snapshots").string();
  variables["VEXA_PRINTER"] = scenario.printer.value_or((folder / "printer.txt").string());
  for (const auto& [name, value] : scenario.environment) variables[name] = value;

  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  return environment;
}

// Takes an error number, not a -1 result: the posix_spawn family returns its error directly, while
// callers of functions that set errno pass errno themselves.
void Check(int error, const char* what) {
  if (error != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

int RunChild(const Scenario& scenario, const fs::path& folder, const fs::path& workingDirectory) {
  // Absolute, since the child changes its directory before the program is started.
  std::vector<std::string> arguments = {fs::absolute(scenario.program).string()};
  arguments.insert(arguments.end(), scenario.arguments.begin(), scenario.arguments.end());
  std::vector<std::string> environment = ChildEnvironment(scenario, folder);
  // These pointers lead into the strings of `arguments` and `environment`, so neither vector may
  // change until posix_spawn has returned.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const std::string out = scenario.standardOutputTo.value_or(folder / "stdout.txt").string();
  const std::string err = (folder / "stderr.txt").string();
  const std::string directory = workingDirectory.string();
  posix_spawn_file_actions_t actions;
  Check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  int closedPipe[2] = {-1, -1};
  if (scenario.standardOutputToClosedPipe) {
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copy that dup2 makes
    // as standard output does not inherit the flag. With the read end closed before the start, the
    // child's first write finds no reader.
    Check(pipe2(closedPipe, O_CLOEXEC) == 0 ? 0 : errno, "pipe2");
    close(closedPipe[0]);
    posix_spawn_file_actions_adddup2(&actions, closedPipe[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child carries out the actions in the order they were added, so a stream listed here is
  // closed after it was opened above, and stderr.txt exists even if stream 2 is closed.
  for (const int stream : scenario.closedStreams) {
    posix_spawn_file_actions_addclose(&actions, stream);
  }
  // Added last, so relative output paths are still resolved in the test runner's directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The signals that stop a run reach the program as they would from a terminal,
  // whatever the test runner ignores.
  posix_spawnattr_t attributes;
  Check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without this flag the signal set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (closedPipe[1] >= 0) close(closedPipe[1]);
  // Checked only after the attributes, actions and pipe are released, so that a failed start does
  // not leak them.
  Check(spawned, ("cannot start " + arguments[0]).c_str());

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Check(errno, "waitpid");
  }
  // A signal is reported as a shell would: 128 + its number.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<Snapshot> LoadSnapshots(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
  }
  // A directory is listed in no particular order; sorting the paths makes the snapshots' order
  // depend on their names alone. A run that left no snapshot folder gives an empty list.
  std::sort(files.begin(), files.end());
  std::vector<Snapshot> snapshots;
  for (const fs::path& json : files) {
    Snapshot snapshot;
    snapshot.info = nlohmann::json::parse(ReadWholeFile(json));
    const fs::path attr = fs::path(json).replace_extension(".attr");
    if (fs::exists(attr)) {
      const std::string bytes = ReadWholeFile(attr);
      snapshot.attributes.assign(bytes.begin(), bytes.end());
    }
    // Only the path is kept; the picture is neither read nor checked for existence.
    snapshot.png = fs::path(json).replace_extension(".png");
    snapshots.push_back(std::move(snapshot));
  }
  return snapshots;
}

}  // namespace

// The pointers lead into `snapshots` and hold only as long as that vector lives unchanged, so the
// result must outlive them.
std::vector<const Snapshot*> ScenarioResult::Events(const std::string& event) const {
  std::vector<const Snapshot*> found;
  for (const Snapshot& snapshot : snapshots) {
    if (snapshot.Event() == event) found.push_back(&snapshot);
  }
  return found;
}

// A file that cannot be opened reads as empty, which lets RunScenario collect printer.txt even
// when the run printed nothing.
std::string ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesStartingWith(const fs::path& folder, std::string_view prefix) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) {
      found.push_back(ReadWholeFile(entry.path()));
    }
  }
  // The contents are sorted, not the file names, so the order does not depend on how the names go
  // on after the prefix.
  std::sort(found.begin(), found.end());
  return found;
}

ScenarioResult RunScenario(const Scenario& scenario) {
  ScenarioResult result;
  result.folder = MakeTemporaryFolder("vexa-scenario");
  fs::path workingDirectory = scenario.workingDirectory;
  if (workingDirectory.empty()) {
    // A folder of its own keeps files the program creates apart from the captured output and
    // snapshots beside it.
    workingDirectory = result.folder / "work";
    fs::create_directory(workingDirectory);
  }
  result.exitStatus = RunChild(scenario, result.folder, workingDirectory);
  if (!scenario.standardOutputTo && !scenario.standardOutputToClosedPipe) {
    result.standardOutput = ReadWholeFile(result.folder / "stdout.txt");
  }
  result.standardError = ReadWholeFile(result.folder / "stderr.txt");
  result.snapshots = LoadSnapshots(result.folder / "snapshots");
  if (!scenario.printer) result.printed = ReadWholeFile(result.folder / "printer.txt");
  return result;
}

namespace {

// The folders MakeTemporaryFolder made, removed as the test program ends. A test
// may have taken the write permission of one away to see a failure: it is given
// back first. What cannot be removed is left, quietly. A forked child that ends
// leaves them to the process that made them.
class TemporaryFolders {
 public:
  ~TemporaryFolders() {
    if (getpid() != owner_) return;
    for (const fs::path& folder : folders_) {
      std::error_code ignored;
      for (auto entry = fs::recursive_directory_iterator(folder, ignored);
           entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
        // Changing permissions follows links, so a link to a directory is passed over lest its
        // target outside the folder be altered. The permission is given before the iterator moves
        // on, which is when it enters the directory.
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
          fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
      }
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
      fs::remove_all(folder, ignored);
    }
  }
  void Add(const fs::path& folder) { folders_.push_back(folder); }

 private:
  std::vector<fs::path> folders_;
  pid_t owner_ = getpid();
};

// Made at the first temporary folder and destroyed at normal exit; the process that first calls
// this is the one that removes the folders.
TemporaryFolders& TheTemporaryFolders() {
  static TemporaryFolders folders;
  return folders;
}

}  // namespace

fs::path MakeTemporaryFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // Writes the chosen name over the X's in `pattern`, which holds the real path from here on.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder: " +
                             std::string(std::strerror(errno)));
  }
  TheTemporaryFolders().Add(pattern);
  return pattern;
}

// Runs `work` directly unless the process is root; then a forked child drops its rights, runs it
// and sends the answer back through a pipe. In that case whatever `work` changes in memory is lost
// with the child, and only the returned string arrives.
std::string AsUnprivilegedUser(const std::function<std::string()>& work) {
  if (geteuid() != 0) return work();
  int channel[2];
  if (pipe(channel) != 0) return "cannot make a pipe: " + std::string(std::strerror(errno));
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return "cannot fork: " + std::string(std::strerror(errno));
  }
  if (child == 0) {
    close(channel[0]);
    std::string answer;
    // The user id goes last: once it is given up, the process may no longer change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
        setuid(kUnprivilegedId) != 0) {
      answer = "cannot drop to an unprivileged user: " + std::string(std::strerror(errno));
    } else {
      answer = work();
    }
    for (std::size_t written = 0; written < answer.size();) {
      const ssize_t count = write(channel[1], answer.data() + written, answer.size() - written);
      if (count <= 0) _exit(1);
      written += static_cast<std::size_t>(count);
    }
    // Leaves without running the exit handlers and static destructors copied from the test
    // program.
    _exit(0);
  }
  // While the parent held its own write end, the read below would never see the end of the answer.
  close(channel[1]);
  std::string answer;
  char piece[4096];
  // The pipe is emptied before waiting for the child, since an answer larger than the pipe's
  // buffer would otherwise leave both waiting for each other.
  for (ssize_t count; (count = read(channel[0], piece, sizeof piece)) != 0;) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    answer.append(piece, static_cast<std::size_t>(count));
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the unprivileged child did not answer";
  }
  return answer;
}

}  // namespace vexa::test
