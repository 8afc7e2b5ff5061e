#pragma once

class Session;

// The demo started by scripts/demo.sh names a local demo mailbox in the environment
// (BOXFEGER_DEMO_SERVER as server[:port], BOXFEGER_DEMO_MAILBOX, BOXFEGER_DEMO_PASSWORD); the
// program then logs on to it at once. Without BOXFEGER_DEMO_SERVER nothing happens.
void StartDemoLogOn(Session& session);
