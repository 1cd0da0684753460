/*
 * Blocks the ending signals in the calling thread's mask, counting nested holds in g_holds.
 */
#include "platform/dos/signal_hold.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace platform {

namespace {

int g_holds = 0;
sigset_t g_saved;

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

}  // namespace

EndSignalHold::EndSignalHold() {
  // A nested hold saves nothing, or g_saved would record the already blocked set and the signals
  // would stay blocked.
  if (g_holds++ > 0) return;
  const sigset_t set = EndSignals();
  pthread_sigmask(SIG_BLOCK, &set, &g_saved);
}

EndSignalHold::~EndSignalHold() {
  if (--g_holds > 0) return;
  pthread_sigmask(SIG_SETMASK, &g_saved, nullptr);
}

}  // namespace platform
