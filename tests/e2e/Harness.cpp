/*
 * Runs the program under test in a throwaway sandbox and returns what it printed, its exit status
 * or signal, and optionally its standard error. The target is read once from the environment and
 * shared by every helper. Sandbox builds bin/ and work/, and RunOnce builds argv and envp before
 * forking, then sets up descriptors, namespace, directory, limits and user in the child before
 * exec; Run may repeat it once. HeldRun starts the program in the background, blocked on a FIFO,
 * and inspects it through /proc. The remaining helpers build the exact console lines and
 * database.js text that tests compare against, and LoadInNode checks that file in node.
 */
#include "Harness.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#ifndef ZANTHOR_E2E_DEFAULT_PROGRAM
#define ZANTHOR_E2E_DEFAULT_PROGRAM ""
#endif

namespace fs = std::filesystem;

namespace e2e {

namespace {

// In a child: a mount namespace of its own, in which /proc is unmounted.
bool HideProc() {
  // Steps run in order and stop at the first failure. Making every mount private keeps the unmount
  // of /proc from spreading back to the parent's namespace. The last check confirms /proc/self is
  // really gone. It changes the calling process, so only forked children call it.
  return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::umount2("/proc", MNT_DETACH) == 0 && ::access("/proc/self", F_OK) != 0;
}

// Splits on whitespace with no quoting, so "wine64 --x" gives two words and an empty string gives
// none.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

Target MakeTarget() {
  Target target;
  const char* program = std::getenv("ZANTHOR_E2E_PROGRAM");
  // An empty ZANTHOR_E2E_PROGRAM counts as unset and falls back to the compile-time default.
  target.program = program != nullptr && *program != '\0' ? program : ZANTHOR_E2E_DEFAULT_PROGRAM;
  if (const char* launcher = std::getenv("ZANTHOR_E2E_LAUNCHER")) target.launcher = SplitWords(launcher);
  const char* windows = std::getenv("ZANTHOR_E2E_WINDOWS");
  // Only the exact value "1" selects Windows; "true" or "yes" leave it false.
  target.windows = windows != nullptr && std::string_view(windows) == "1";
  target.separator = target.windows ? '\\' : '/';
  return target;
}

}  // namespace

const Target& CurrentTarget() {
  // Built on the first call only, so later changes to the environment are not seen.
  static const Target target = MakeTarget();
  return target;
}

std::string Native(std::string_view portable) {
  std::string path(portable);
  // For example, "a/b.htm" becomes "a\b.htm" for a Windows target and stays as it is otherwise.
  std::replace(path.begin(), path.end(), '/', CurrentTarget().separator);
  return path;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened yields no bytes, so the result is an empty string rather than an
  // exception.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Failing either to open or to write leaves the stream bad, and both cases throw with the path
  // named.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "zanthor-e2e-XXXXXX").string();
  // mkdtemp fills in the six Xs in place and creates the folder private to its owner, which is why
  // OpenToAll exists.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  bin_ = root_ / "bin";
  work_ = root_ / "work";
  fs::create_directory(bin_);
  fs::create_directory(work_);
  const Target& target = CurrentTarget();
  // Only the file name of the target is kept, so the copy sits directly in bin/.
  program_ = bin_ / fs::path(target.program).filename();
  // A copy, not a link: the program takes its folder from its own file.
  fs::copy_file(target.program, program_);
  WriteTemplate(kTestTemplate);
}

Sandbox::~Sandbox() {
  // Every call uses the error_code overloads, so the destructor never throws.
  std::error_code ignored;
  // Undo what tests may have done to make parts unreadable, then remove.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Symbolic links are skipped because permissions follows them and would change files outside
    // the sandbox. Owner bits are added so that remove_all can enter and delete everything.
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

void Sandbox::Write(const std::string& relative, std::string_view bytes) const {
  // An absolute `relative` replaces work_ entirely, by the rules of path's operator/.
  const fs::path path = work_ / relative;
  fs::create_directories(path.parent_path());
  WriteFile(path, bytes);
}

void Sandbox::MakeFolder(const std::string& relative) const { fs::create_directories(work_ / relative); }

std::string Sandbox::Read(const std::string& relative) const { return ReadFile(work_ / relative); }

bool Sandbox::Exists(const std::string& relative) const {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return fs::symlink_status(work_ / relative, ignored).type() != fs::file_type::not_found;
}

void Sandbox::WriteTemplate(std::string_view bytes) const { WriteFile(bin_ / "_database.js", bytes); }

void Sandbox::RemoveTemplate() const { fs::remove(bin_ / "_database.js"); }

std::vector<std::string> Sandbox::List(const std::string& relative) const {
  std::vector<std::string> names;
  // directory_iterator gives no fixed order, so the names are sorted for stable comparisons. A
  // missing folder throws.
  for (const auto& entry : fs::directory_iterator(work_ / relative)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

RunResult Sandbox::RunOnce(const std::vector<std::string>& arguments, const RunOptions& options) const {
  const Target& target = CurrentTarget();
  // argv is the launcher's words, then the program path, then the arguments. execvpe searches PATH
  // for the first word, so a bare "wine" works.
  std::vector<std::string> command = target.launcher;
  command.push_back(options.program.empty() ? program_.string() : (work_ / options.program).string());
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Kept in root_, outside work/, so the program never sees them when it walks its current
  // directory.
  const fs::path outPath = root_ / "stdout";
  const fs::path errPath = root_ / "stderr";
  const fs::path cwd = options.cwd.empty() ? work_ : work_ / options.cwd;
  int pipeFds[2] = {-1, -1};
  // A pipe is made only for the two pipe modes.
  if ((options.stdoutMode == Stdout::Pipe || options.stdoutMode == Stdout::BrokenPipe) && ::pipe(pipeFds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.stdoutMode == Stdout::BrokenPipe) {
    // Closed before the fork, so that no process holds the reading end.
    ::close(pipeFds[0]);
    pipeFds[0] = -1;
  }

  // The environment, made before the fork.
  std::vector<std::string> settings;
  // A harness setting is dropped when an entry in options.environment begins with its name and
  // '='. Because "PATH=" is the prefix used, an entry "PATHX=1" does not replace PATH.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view setting(*e);
    const std::string_view name = setting.substr(0, setting.find('=') + 1);
    const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                      [&](const std::string& mine) { return mine.starts_with(name); });
    if (!replaced) settings.emplace_back(setting);
  }
  // The test's own settings come last.
  settings.insert(settings.end(), options.environment.begin(), options.environment.end());
  // Built before the fork because the child may only make async-signal-safe calls, and allocating
  // memory is not one of them.
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child: only async-signal-safe calls from here on.
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    switch (options.stdoutMode) {
      // Each mode leaves descriptor 1 on a different kind of file so tests can check how the
      // program's writes behave on each.
      case Stdout::File: ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1); break;
      case Stdout::DevNull: ::dup2(::open("/dev/null", O_WRONLY), 1); break;
      case Stdout::DevFull: ::dup2(::open("/dev/full", O_WRONLY), 1); break;
      case Stdout::Pipe: ::dup2(pipeFds[1], 1); break;
      case Stdout::BrokenPipe:
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[1]);
        break;
      case Stdout::Closed: ::close(1); break;
    }
    // After the dup, only descriptor 1 holds the write end, so the parent's read reaches
    // end-of-file once the program exits.
    if (options.stdoutMode == Stdout::Pipe) {
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
    }
    // Standard error goes to the test's own, so that a sanitizer report or
    // a launcher's complaint is seen; the program itself never writes there.
    if (options.captureStderr) {
      // Opened on the lowest free descriptor, which is 1 when standard
      // output is to stay closed: closed again once moved to 2.
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(err, 2);
      // Example: with Stdout::Closed, open returns 1, dup2 moves it to 2, and closing 1 keeps
      // standard output closed.
      if (err != 2) ::close(err);
    }
    // Each failed step has its own exit status (124 /proc, 126 chdir, 125 user, 127 exec), so a
    // test can tell which step failed.
    if (options.withoutProc && !HideProc()) ::_exit(124);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (const auto& [resource, value] : options.limits) {
      // Soft and hard limits are both set to the value. This happens before the user switch, while
      // a root harness may still raise a hard limit.
      const rlimit limit{value, value};
      ::setrlimit(resource, &limit);
    }
    if (options.user) {
      // Supplementary groups, then the group, then the user: once the user is switched, the
      // process can no longer change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(options.user->second) != 0 || ::setuid(options.user->first) != 0) {
        ::_exit(125);
      }
    }
    ::signal(SIGPIPE, SIG_DFL);
    // The program gets the three standard descriptors and nothing else, as
    // from a shell (a descriptor limit then leaves it what it says).
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  RunResult result;
  // The parent drops its write end, so the child holds the only end of a pipe that has no reader.
  if (options.stdoutMode == Stdout::BrokenPipe) ::close(pipeFds[1]);
  // The pipe is read to end-of-file before waiting. Waiting first could leave the child blocked on
  // a full pipe.
  if (options.stdoutMode == Stdout::Pipe) {
    ::close(pipeFds[1]);
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) {
        result.out.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipeFds[0]);
  }
  int status = 0;
  // waitpid is repeated only while it is interrupted by a signal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // After a signal, status stays -1; after a normal exit, signal stays 0.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (options.captureStderr) {
    result.err = ReadFile(errPath);
    // The file is removed so it does not linger after the run.
    fs::remove(errPath);
  }
  if (options.stdoutMode == Stdout::File) {
    result.out = ReadFile(outPath);
    fs::remove(outPath);
  }
  return result;
}

RunResult Sandbox::Run(const std::vector<std::string>& arguments, const RunOptions& options) const {
  RunResult result = RunOnce(arguments, options);
  // Under an emulator (wine) the launcher itself now and then fails to start
  // the program: a failed status with no failure report on an open standard
  // output. The program never ends so (it reports every failure there), so
  // such a run is tried once more, and said so.
  const bool launcherFailed = !CurrentTarget().launcher.empty() && result.status != 0 &&
                              options.stdoutMode == Stdout::File && result.out.find("Exception E") == std::string::npos;
  // The retry happens at most once, and its result is returned whatever it is.
  if (launcherFailed) {
    std::fprintf(stderr, "e2e: the launcher ended with status %d and printed %zu bytes; running again\n", result.status,
                 result.out.size());
    result = RunOnce(arguments, options);
  }
  return result;
}

void Sandbox::Link(const std::string& relative, const std::string& target) const {
  const fs::path path = work_ / relative;
  fs::create_directories(path.parent_path());
  // The target is stored verbatim, so it may be relative or dangling. Only the link's parent
  // folders are created.
  fs::create_symlink(target, path);
}

void Sandbox::OpenToAll() const {
  const auto reachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec;
  // Read and search rights are added for group and others on the three folders only. Existing bits
  // are kept, and files keep their own modes.
  fs::permissions(root_, reachable, fs::perm_options::add);
  fs::permissions(bin_, reachable, fs::perm_options::add);
  fs::permissions(work_, reachable, fs::perm_options::add);
}

// Switching users needs an effective user id of 0.
bool CanSwitchUser() { return ::geteuid() == 0; }

// The sanitizer's start-up routine is named in the file, linked in or
// imported.
bool IsSanitized() {
  const std::string program = ReadFile(CurrentTarget().program);
  for (const char* name : {"__asan_init", "__tsan_init", "__msan_init"}) {
    // A match anywhere in the file's bytes counts, whether in a symbol table or an import list.
    if (program.find(name) != std::string::npos) return true;
  }
  return false;
}

bool CanHideProc() {
  // Probed once in a forked child, because HideProc changes the namespace of its caller. A failed
  // fork counts as not possible.
  static const bool can = [] {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(HideProc() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return can;
}

// For example, Need::Root with "chown", run without root, gives "needs root, to run the program as
// another user: chown".
std::string Unmet(Need need, std::string_view because) {
  const Target& target = CurrentTarget();
  const auto unmet = [because](std::string_view what) {
    std::string reason = "needs " + std::string(what);
    if (!because.empty()) reason += ": " + std::string(because);
    return reason;
  };
  switch (need) {
    case Need::LinuxProgram:
      if (target.windows) return unmet("the Linux program");
      break;
    case Need::WindowsProgram:
      if (!target.windows) return unmet("the Windows program");
      break;
    case Need::NoLauncher:
      if (!target.launcher.empty()) return unmet("the program started without a launcher");
      break;
    case Need::Wine: {
      bool wine = false;
      for (const std::string& word : target.launcher) {
        // Any launcher word whose file name contains "wine", such as "/usr/bin/wine64", counts.
        wine = wine || fs::path(word).filename().string().find("wine") != std::string::npos;
      }
      if (!target.windows || !wine) return unmet("the Windows program under wine");
      break;
    }
    case Need::Root:
      if (!CanSwitchUser()) return unmet("root, to run the program as another user");
      break;
  }
  return {};
}

// Unlike the Need overload, this returns `because` alone, without the "needs" prefix.
std::string Unmet(bool met, std::string_view because) { return met ? std::string() : std::string(because); }

std::string ModuleName() { return fs::path(CurrentTarget().program).filename().string(); }

bool MatchesFailureReport(std::string_view out, std::string_view before, std::string_view kind,
                          std::string_view message) {
  // For example, with before "", kind "EInOutError" and module "prog", out must be "Exception
  // EInOutError in module prog at 0040ABCD.\n", then the message, then CRLF.
  const std::string head =
      std::string(before) + "Exception " + std::string(kind) + " in module " + ModuleName() + " at ";
  const std::string tail = std::string(message) + "\r\n";
  if (out.size() < head.size() || out.substr(0, head.size()) != head) return false;
  const std::string_view rest = out.substr(head.size());
  static const std::regex digits("[0-9A-F]{8}\\.\n");
  // The ten bytes are the eight digits, the full stop and a lone LF. The message line, by
  // contrast, ends in CRLF.
  if (rest.size() < 10 || !std::regex_match(std::string(rest.substr(0, 10)), digits)) return false;
  return rest.substr(10) == tail;
}

namespace {

// The script runs database.js in a fresh vm context, so its top-level vars become properties of
// `context`. It hex-encodes each string so that spaces, newlines and any byte survive the
// one-line-per-entry format. A missing array, a length mismatch or a gap throws, so node exits
// non-zero.
constexpr std::string_view kLoadScript = R"(
const fs = require('fs'), vm = require('vm');
const context = {};
vm.runInNewContext(fs.readFileSync(process.argv[2], 'latin1'), context, { filename: 'database.js' });
const hex = (s) => Buffer.from(s, 'latin1').toString('hex');
const { KeyString, KeyLink, RecordCount } = context;
if (!Array.isArray(KeyString) || !Array.isArray(KeyLink)) throw new Error('the arrays are missing');
if (KeyString.length !== KeyLink.length) throw new Error('the arrays differ in length');
const lines = [String(RecordCount)];
for (let i = 0; i < KeyString.length; i++) {
  if (typeof KeyString[i] !== 'string' || typeof KeyLink[i] !== 'string') throw new Error('a gap at ' + i);
  lines.push(hex(KeyString[i]) + ' ' + hex(KeyLink[i]));
}
fs.writeFileSync(process.argv[3], lines.join('\n') + '\n');
)";

std::string FromHex(std::string_view hex) {
  std::string bytes;
  // Takes pairs of digits, so "4162" gives "Ab". An odd last digit is ignored, and "" gives "".
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

}  // namespace

Loaded LoadInNode(const Sandbox& box) {
  Loaded loaded;
  const fs::path script = box.Root() / "load.js";
  const fs::path result = box.Root() / "loaded.txt";
  const fs::path errors = box.Root() / "node-errors.txt";
  WriteFile(script, kLoadScript);
  // Each path is single-quoted for the shell, and node's standard error goes to a file so the
  // failure message can report it.
  const std::string command = "node '" + script.string() + "' '" + (box.Work() / "database.js").string() + "' '" +
                              result.string() + "' 2>'" + errors.string() + "'";
  if (std::system(command.c_str()) != 0) {
    loaded.error = "node failed: " + ReadFile(errors);
    return loaded;
  }
  std::istringstream lines(ReadFile(result));
  std::string line;
  std::getline(lines, line);
  // The first line is the count. Each following line is "hex hex"; an empty text gives a leading
  // space and decodes to "".
  loaded.recordCount = std::stol(line);
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    loaded.entries.emplace_back(FromHex(line.substr(0, space)), FromHex(line.substr(space + 1)));
  }
  loaded.ok = true;
  return loaded;
}

long ReportedTotal(const std::string& out) {
  const std::string head = "Completed, ";
  // rfind picks the last total line. "Completed, nothing found." has no digits, so strtol gives 0,
  // not -1.
  const std::size_t at = out.rfind(head);
  if (at == std::string::npos) return -1;
  return std::strtol(out.c_str() + at + head.size(), nullptr, 10);
}

// For example, ("a/b.htm", 3) gives "Processing file \"a/b.htm\"...success, 3 index items added
// for this file." and CRLF, with a backslash for a Windows target.
std::string PageLine(std::string_view portablePath, int entries) {
  return "Processing file \"" + Native(portablePath) + "\"...success, " + std::to_string(entries) +
         " index items added for this file.\r\n";
}

std::string OpenErrorLine(std::string_view portablePath) {
  return "Processing file \"" + Native(portablePath) + "\"...open error!\r\n";
}

std::string TotalLine(int count) { return "Completed, " + std::to_string(count) + " index items total added.\r\n"; }

std::string Entry(int number, std::string_view text, std::string_view link) {
  const std::string n = std::to_string(number);
  // The text and link are inserted unescaped, so callers pass them exactly as they should appear
  // between the quotes.
  return "KeyString[" + n + "]= \"" + std::string(text) + "\";\r\nKeyLink[" + n + "]= \"" + std::string(link) +
         "\";\r\n";
}

std::string DefaultOutput(std::string_view entries, int count) {
  // This is kTestTemplate with both placeholders filled and LF turned into CRLF, plus two CRLFs
  // after the entry block.
  return "var RecordCount = " + std::to_string(count) + ";\r\nvar KeyString = [], KeyLink = [];\r\n" +
         std::string(entries) + "\r\n\r\n";
}

HeldRun::HeldRun(const Sandbox& box, const std::string& fifo, const std::vector<std::string>& arguments,
                 int defaultSignal, std::optional<std::pair<uid_t, gid_t>> user)
    : box_(box),
      fifo_(box.At(fifo)),
      out_(box.Root() / "held-run.out"),
      program_(box.Bin() / fs::path(CurrentTarget().program).filename()) {
  if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  // The FIFO is handed to the user so that the program, running as that user, can open it.
  if (user && ::chown(fifo_.c_str(), user->first, user->second) != 0) throw std::runtime_error("chown failed");
  // O_RDWR opens a FIFO on Linux without blocking. While the harness holds both ends, the
  // program's read neither gets data nor sees end-of-file. O_CLOEXEC keeps the child from
  // inheriting it, so Finish can close the last writer.
  fifoFd_ = ::open(fifo_.c_str(), O_RDWR | O_CLOEXEC);
  if (fifoFd_ < 0) throw std::runtime_error("cannot open the FIFO");
  std::vector<std::string> words{program_.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    // An inherited ignored disposition would survive exec, so it is reset here.
    if (defaultSignal != 0) ::signal(defaultSignal, SIG_DFL);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(box.Work().c_str()) != 0 || out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(127);
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->second) != 0 || ::setuid(user->first) != 0)) {
      ::_exit(125);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

HeldRun::~HeldRun() {
  // child_ is -1 once reaped elsewhere, so a recycled process id is never killed.
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (fifoFd_ >= 0) ::close(fifoFd_);
}

bool HeldRun::WaitUntilHeld() {
  const std::string proc = "/proc/" + std::to_string(child_);
  // Polls up to 1000 times every 10 ms, about ten seconds. Checking exe first tells the program
  // apart from the forked harness before exec.
  for (int i = 0; i < 1000; ++i) {
    std::error_code error;
    if (fs::read_symlink(proc + "/exe", error) == program_) {
      for (const auto& fd : fs::directory_iterator(proc + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error) == fifo_) return true;
      }
    }
    int status = 0;
    // A child that has already ended is reaped here, and false is returned at once.
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      return false;
    }
    ::usleep(10000);
  }
  return false;
}

std::uintmax_t HeldRun::OutputSize() const {
  const std::string proc = "/proc/" + std::to_string(child_) + "/fd";
  std::error_code error;
  // A reaped child leaves child_ at -1, and "/proc/-1/fd" fails to open, so 0 is returned.
  for (const auto& fd : fs::directory_iterator(proc, error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (target.parent_path() != box_.Work()) continue;
    // A named temporary, or an unnamed file ("#<inode> (deleted)").
    const std::string name = target.filename();
    if (name.starts_with(".database.js.tmp-") || name.starts_with("#")) return fs::file_size(fd.path(), error);
  }
  return 0;
}

namespace {

// The wait status of `child` once it has ended, or -1 after ten seconds.
int WaitForEnd(pid_t& child) {
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    // child is set to -1 once reaped. A timeout leaves it set, so the destructor kills and reaps
    // the process.
    if (::waitpid(child, &status, WNOHANG) == child) {
      child = -1;
      return status;
    }
    ::usleep(10000);
  }
  return -1;
}

}  // namespace

int HeldRun::Stop(int signal) {
  ::kill(child_, signal);
  // If the program does not end in time, the destructor sends SIGKILL later.
  return WaitForEnd(child_);
}

std::string HeldRun::Out() const { return ReadFile(out_); }

int HeldRun::Finish() {
  ::close(fifoFd_);
  fifoFd_ = -1;
  const int status = WaitForEnd(child_);
  // A signal or a timeout both give -1.
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace e2e
