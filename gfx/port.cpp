// The port in use: the platform's backend, or the one a test put in place.
#include <atomic>

#include "gfx/drawing_port.h"

namespace gfx {
namespace {

// Null means the platform's backend.
std::atomic<Port*> activePort{nullptr};

}  // namespace

Port& ActivePort()
{
    Port* port = activePort.load(std::memory_order_acquire);
    return port ? *port : DefaultPort();
}

ScopedPort::ScopedPort(Port& port) : previous(activePort.exchange(&port, std::memory_order_acq_rel)) {}

ScopedPort::~ScopedPort()
{
    activePort.store(previous, std::memory_order_release);
}

}  // namespace gfx
