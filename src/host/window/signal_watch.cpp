// The ending signals' watch: a signalfd read on a thread of its own, and the message boxes'
// processes, which end with ours and are ended when a signal comes while one is up.
#include "host/window/signal_watch.h"

#include <SDL.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/machine/host.h"

namespace host::window {

namespace {

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    return set;
}

// The signal mask the window program had before the watch blocked the signals, for the
// processes SDL forks to show a message box (and those it starts, zenity or kdialog).
sigset_t mask_before_watch;
// The process that forks, noted just before it does.
pid_t forking_process = 0;

void before_fork() { forking_process = getpid(); }

// In every process forked from ours: it ends with the one that forked it, even after a
// SIGKILL that leaves no time to end it, and it answers the signals ours reads from a
// descriptor, which it cannot.
void in_forked_child() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != forking_process) _exit(1);  // that one ended before the line above
    pthread_sigmask(SIG_SETMASK, &mask_before_watch, nullptr);
}

// Every process ours started, ended: the message boxes SDL shows in a process of their own.
void end_children() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t child = 0; children >> child;) kill(child, SIGKILL);
    }
    closedir(tasks);
}

}  // namespace

SignalWatch::SignalWatch() {
    const sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, &saved_mask_);
    mask_before_watch = saved_mask_;
    static const bool handler_set = pthread_atfork(before_fork, nullptr, in_forked_child) == 0;
    (void)handler_set;
    signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signal_fd_ < 0 || stop_fd_ < 0 || wake_fd_ < 0) {
        const int error = errno;
        close_all();
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
}

void SignalWatch::start(std::optional<uint32_t> event_type) {
    thread_ = std::thread([this, event_type] { run(event_type); });
}

SignalWatch::~SignalWatch() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        if (::write(stop_fd_, &one, sizeof one) < 0) {
            // The thread cannot be told; it ends with the process instead.
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    close_all();
}

void SignalWatch::dialog(bool up) {
    dialog_up_ = up;
    if (up && signal_.load() != 0) end_children();
}

int64_t SignalWatch::now() {
    return pc::monotonic_ms() + 1;  // never 0, which means not waiting
}

void SignalWatch::run(std::optional<uint32_t> event_type) {
    for (;;) {
        const bool pending = signal_.load() != 0 && !taken_.load();
        struct pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        const int ready = poll(fds, 2, pending ? static_cast<int>(grace_ms) : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (ready == 0) {
            const int64_t since = waiting_since_.load();
            if (!taken_.load() && since != 0 && now() - since >= grace_ms) {
                _exit(128 + signal_.load());
            }
            continue;
        }
        struct signalfd_siginfo info {};
        if (::read(signal_fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
            continue;
        }
        int none = 0;
        if (!signal_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo))) continue;
        if (dialog_up_.load()) end_children();
        const uint64_t one = 1;
        if (::write(wake_fd_, &one, sizeof one) < 0) {
            // An eventfd write fails only when it is full, when it is readable anyway.
        }
        if (event_type) {
            SDL_Event event{};
            event.type = *event_type;
            SDL_PushEvent(&event);
        }
    }
}

void SignalWatch::close_all() {
    for (int* fd : {&signal_fd_, &stop_fd_, &wake_fd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace host::window
