#pragma once

#include <QTest>

// Skips a test for want of what it needs (root, an X server, a tool, a driver), except where the run
// says that everything is at hand: the README's test command installs it all and runs as root, and
// sets VEKORA_TESTS_COMPLETE=1. There a suite that would skip fails instead, so that a run that
// checked nothing is never reported as a pass.
#define VEK_SKIP_UNLESS_COMPLETE(reason)                                  \
    do {                                                                  \
        if (qEnvironmentVariableIntValue("VEKORA_TESTS_COMPLETE") == 1)   \
            QFAIL(reason);                                                \
        QSKIP(reason);                                                    \
    } while (false)
