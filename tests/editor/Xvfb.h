#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// An X server of our own on a free display number, gone with the object.
class Xvfb {
public:
  bool Start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) return error = "pipe", false;
    mPid = fork();
    if (mPid == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the test, however it ends
      const std::string fd = std::to_string(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
      // Room for the editor at scale 2 (1290 x 400).
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x600x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (mPid < 0) return close(fds[0]), error = "fork", false;
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    // Generous: a loaded machine may take long to start it, and only a failure waits this long.
    while (poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return error = "Xvfb did not start (is it installed?)", false;
    mName = ":" + number;
    return true;
  }
  ~Xvfb() {
    if (mPid <= 0) return;
    // A server that does not end on SIGTERM (it was seen to hang in a loaded sanitizer run)
    // must not hang the test: after a grace period it is killed.
    kill(mPid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(mPid, nullptr, WNOHANG) == mPid) return;
      usleep(10000);
    }
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
  }
  const std::string& Name() const { return mName; }

private:
  pid_t mPid = -1;
  std::string mName;
};
