/*
 * Shows the waiting notice and returns true while the list is incomplete; a complete list passes
 * silently.
 */
#include "list/liststillloading.h"

#include "util/prompts.h"

bool ListStillLoading(bool listComplete, Prompts& prompts) {
    if (listComplete)
        return false;
    prompts.show(Prompts::Icon::Information,
                 QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."),
                 Prompts::Buttons::Ok);
    return true;
}
