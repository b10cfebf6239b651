/*
 * Keeps the installed bus; Install must run before Get is used.
 */
#include "platform/Bus.h"

namespace {
Bus* g_bus = nullptr;
}

Bus& Bus::Get()
{
    return *g_bus;
}

void Bus::Install(Bus* bus)
{
    g_bus = bus;
}
