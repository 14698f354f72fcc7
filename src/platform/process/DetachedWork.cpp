#include "DetachedWork.h"

#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_running{0};

// Posts land here: an object of the GUI thread that lives as long as the application object.
std::mutex g_relayMutex;
QObject* g_relay = nullptr;

void dropRelay() {
    const std::lock_guard lock(g_relayMutex);
    delete g_relay; // what was posted to it and not run yet goes with it
    g_relay = nullptr;
}

} // namespace

void StartDetached(const char* name, std::function<void()> work) {
    sigset_t termination;
    sigemptyset(&termination);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&termination, signalNumber);
    sigset_t previous;
    // The new thread inherits the mask it is made with.
    pthread_sigmask(SIG_BLOCK, &termination, &previous);
    ++g_running;
    try {
        std::thread([name, work = std::move(work)] {
            pthread_setname_np(pthread_self(), name);
            work();
            --g_running;
        }).detach();
    } catch (const std::system_error&) {
        --g_running; // no thread to be had: the work is dropped, its owner waits on
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

int DetachedWorkRunning() {
    return g_running.load();
}

void PostToGuiThread(std::function<void()> done) {
    const std::lock_guard lock(g_relayMutex);
    if (!g_relay) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        g_relay = new QObject;
        g_relay->moveToThread(application->thread());
        qAddPostRoutine(dropRelay);
    }
    QMetaObject::invokeMethod(g_relay, std::move(done), Qt::QueuedConnection);
}
