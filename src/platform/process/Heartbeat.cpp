/*
 * Keeps one heartbeat pointer per thread; nested scopes put the previous one back as they end.
 */
#include "Heartbeat.h"

namespace {

thread_local Heartbeat* t_heartbeat = nullptr;

} // namespace

Heartbeat::Scope::Scope(Heartbeat& heartbeat)
    : previous_(t_heartbeat) {
    t_heartbeat = &heartbeat;
}

Heartbeat::Scope::~Scope() {
    t_heartbeat = previous_;
}

void Beat() {
    if (t_heartbeat)
        t_heartbeat->beat();
}
