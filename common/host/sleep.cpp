/*
 * Sleeps the calling thread for about ms milliseconds.
 */
#include <time.h>

#include "common/host/host.h"

void host_sleep_ms(int ms)
{
    // Splits ms into seconds and nanoseconds: 1500 gives 1 s, 500000000 ns.
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    // A signal ends the sleep early; the rest is not slept.
    nanosleep(&ts, nullptr);
}
