#pragma once

#include "shell/form1.h"
#include "support/fakeinternet.h"
#include "support/fakeprompts.h"
#include "support/fakesecretstore.h"
#include "support/fakeshellopener.h"
#include "support/fakesocket.h"

#include <memory>

// A main window wired to fakes, created fresh for each test.
struct Form1Fixture {
    Form1Fixture()
        : socket(new FakeSocket)
        , window(new Form1({socket, &prompts, &internet, &secrets, &opener})) {}

    FakePrompts prompts;
    FakeInternet internet;
    FakeSecretStore secrets;
    FakeShellOpener opener;
    FakeSocket* socket; // owned by the window
    std::unique_ptr<Form1> window;
};
