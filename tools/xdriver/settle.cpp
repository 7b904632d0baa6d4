// When a program is done: the signal every wait of the driver takes its pictures on.
//
// A program on an X server is done with the input sent to it when it has read every event the
// server wrote to it, has drawn what they asked for and has handed that drawing to the server,
// and sleeps again waiting for more. All of that shows from outside without anything loaded into
// the program, which is what lets one signal serve the native program, the Windows program under
// Wine and the arm64 one under qemu alike (the emulator's threads are the guest's, its waits the
// guest's waits):
//   - every thread of the program, and of every process it started, sleeps (state S in /proc);
//   - nothing is queued on its sockets either way (the kernel's socket diagnostics): no event
//     the server wrote that it has not read, no request it wrote that the server has not read;
//   - the processes at the other end of its sockets sleep too: the X server is not in the middle
//     of its requests, and Wine's wineserver not in the middle of a call the program waits on;
//   - all of this holds again after a round trip to the X server, which flushes what the server
//     owes its clients, and no thread of the program ran in between (its run time in
//     /proc/.../schedstat is unchanged), so it did not wake and sleep again unseen.
// This is a fact about the program, not a guess from time: on a loaded machine it only comes
// later. It takes no preloaded library, which would have to be built for each of the three
// (a Windows program does not load Linux libraries, an arm64 one not x86-64 ones).
#include "settle.h"

#include <X11/Xlib.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace xdriver {

namespace {

// TCP_LISTEN, the state the kernel gives a listening Unix socket too.
constexpr unsigned char kListening = 10;

std::multimap<std::string, pid_t> &watched() {
  static std::multimap<std::string, pid_t> processes;
  return processes;
}

// The names in a /proc directory that are numbers: processes, threads or descriptors.
std::vector<long> numberedEntries(const std::string &directory) {
  std::vector<long> numbers;
  std::error_code gone;  // the process or thread ended meanwhile: no more entries
  for (std::filesystem::directory_iterator it(directory, gone), end; !gone && it != end;
       it.increment(gone)) {
    const std::string name = it->path().filename().string();
    char *last = nullptr;
    const long n = std::strtol(name.c_str(), &last, 10);
    if (last != name.c_str() && *last == '\0') numbers.push_back(n);
  }
  return numbers;
}

// The process and everything it started, still running.
void addFamily(pid_t pid, std::set<pid_t> *family) {
  if (!family->insert(pid).second) return;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  for (long tid : numberedEntries(tasks)) {
    std::ifstream children(tasks + std::to_string(tid) + "/children");
    for (pid_t child; children >> child;) addFamily(child, family);
  }
}

// A thread's state letter (R, S, D...), '?' when it is gone.
char threadState(pid_t pid, long tid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name, in parentheses, may hold spaces: the state follows its last ')'.
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// The nanoseconds a thread has run so far.
unsigned long long runTime(pid_t pid, long tid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                     "/schedstat");
  unsigned long long ns = 0;
  stat >> ns;
  return ns;
}

// The socket inodes among the process's descriptors.
std::vector<unsigned> socketsOf(pid_t pid) {
  std::vector<unsigned> sockets;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  for (long fd : numberedEntries(fds)) {
    char target[64];
    const ssize_t n = readlink((fds + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    unsigned inode = 0;
    if (std::sscanf(target, "socket:[%u]", &inode) == 1) sockets.push_back(inode);
  }
  return sockets;
}

// What the kernel says of one Unix socket: bytes waiting to be read from it and bytes written
// to it that its peer has not read yet, and the peer's inode.
struct UnixSocket {
  bool isUnix = false;  // false for another family's socket, or one gone
  bool listening = false;
  unsigned unread = 0, unconsumed = 0;
  unsigned peer = 0;
};

UnixSocket describeUnixSocket(int diag, unsigned inode) {
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_UNIX;
  message.request.udiag_states = ~0u;
  message.request.udiag_ino = inode;
  message.request.udiag_show = UDIAG_SHOW_PEER | UDIAG_SHOW_RQLEN;
  message.request.udiag_cookie[0] = message.request.udiag_cookie[1] = ~0u;  // any
  UnixSocket socket;
  if (send(diag, &message, sizeof message, 0) != static_cast<ssize_t>(sizeof message))
    return socket;
  alignas(nlmsghdr) char answer[8192];
  const ssize_t size = recv(diag, answer, sizeof answer, 0);
  if (size <= 0) return socket;
  const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
  const bool described =
      NLMSG_OK(header, static_cast<unsigned>(size)) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY;
  if (!described) return socket;  // an error: not a Unix socket, or gone
  const auto *found = static_cast<const unix_diag_msg *>(NLMSG_DATA(header));
  socket.isUnix = true;
  socket.listening = found->udiag_state == kListening;
  int left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *found));
  for (const auto *a = reinterpret_cast<const rtattr *>(found + 1); RTA_OK(a, left);
       a = RTA_NEXT(a, left)) {
    if (a->rta_type == UNIX_DIAG_PEER) {
      std::memcpy(&socket.peer, RTA_DATA(a), sizeof socket.peer);
    } else if (a->rta_type == UNIX_DIAG_RQLEN) {
      unix_diag_rqlen queues;
      std::memcpy(&queues, RTA_DATA(a), sizeof queues);
      socket.unread = queues.udiag_rqueue;
      socket.unconsumed = queues.udiag_wqueue;
    }
  }
  return socket;
}

// The process holding each socket inode, found by reading every process's descriptors, which
// is slow: kept, and read anew only for an inode not seen yet.
pid_t ownerOf(unsigned inode) {
  static std::map<unsigned, pid_t> owners;
  const auto known = owners.find(inode);
  if (known != owners.end()) return known->second;
  for (long pid : numberedEntries("/proc"))
    for (unsigned socket : socketsOf(static_cast<pid_t>(pid))) owners.emplace(socket, pid);
  return owners.emplace(inode, 0).first->second;  // 0: held by nobody this process can see
}

// Whether every thread of the process sleeps (a thread gone or a zombie sends nothing more);
// `ran`, when given, gets each one's run time.
bool asleep(pid_t pid, std::map<long, unsigned long long> *ran, std::string *why) {
  const std::vector<long> tids = numberedEntries("/proc/" + std::to_string(pid) + "/task");
  return std::all_of(tids.begin(), tids.end(), [&](long tid) {
    const char state = threadState(pid, tid);
    if (state == '?' || state == 'Z' || state == 'X') return true;
    if (state != 'S') {
      if (why)
        *why = "thread " + std::to_string(tid) + " of process " + std::to_string(pid) +
               " is in state " + state;
      return false;
    }
    if (ran) (*ran)[tid] = runTime(pid, tid);
    return true;
  });
}

// Whether nothing is queued either way on the process's Unix sockets; adds the processes at
// their other ends, but for the family's own and this one, to `partners`.
bool socketsEmpty(int diag, pid_t pid, const std::set<pid_t> &family, std::set<pid_t> *partners,
                  std::string *why) {
  for (unsigned inode : socketsOf(pid)) {
    const UnixSocket s = describeUnixSocket(diag, inode);
    if (!s.isUnix || s.listening) continue;
    if (s.unread > 0 || s.unconsumed > 0) {
      if (why)
        *why = "process " + std::to_string(pid) + " has " + std::to_string(s.unread) +
               " bytes unread and " + std::to_string(s.unconsumed) +
               " not yet read by the other end of a socket";
      return false;
    }
    const pid_t owner = s.peer ? ownerOf(s.peer) : 0;
    if (owner > 0 && owner != getpid() && family.count(owner) == 0) partners->insert(owner);
  }
  return true;
}

// One look at the processes: true when all of them sleep with nothing queued on their sockets
// and the processes at the other ends sleep too. `ran` gets each thread's run time.
bool quietNow(const std::set<pid_t> &family, std::map<long, unsigned long long> *ran,
              std::string *why) {
  const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) {
    if (why) *why = "the kernel's socket diagnostics cannot be opened";
    return false;
  }
  std::set<pid_t> partners;
  bool quiet = true;
  for (auto pid = family.begin(); quiet && pid != family.end(); ++pid)
    quiet = asleep(*pid, ran, why) && socketsEmpty(diag, *pid, family, &partners, why);
  close(diag);
  for (auto pid = partners.begin(); quiet && pid != partners.end(); ++pid) {
    quiet = asleep(*pid, nullptr, why);
    if (!quiet && why) *why += ", at the other end of the program's socket";
  }
  return quiet;
}

}  // namespace

void watchProcess(const std::string &displayName, pid_t pid) {
  watched().emplace(displayName, pid);
}

void forgetProcess(pid_t pid) {
  for (auto it = watched().begin(); it != watched().end();)
    it = it->second == pid ? watched().erase(it) : std::next(it);
}

bool processesSettled(Display *display, std::string *why) {
  const auto [from, to] = watched().equal_range(DisplayString(display));
  std::set<pid_t> family;
  for (auto it = from; it != to; ++it) addFamily(it->second, &family);
  if (family.empty()) return true;
  std::map<long, unsigned long long> before, after;
  if (!quietNow(family, &before, why)) return false;
  XSync(display, False);
  if (!quietNow(family, &after, why)) return false;
  if (before != after) {
    if (why) *why = "a thread ran between two looks";
    return false;
  }
  return true;
}

}  // namespace xdriver
