#include "list/liststillloading.h"

#include "session/popsession.h"
#include "util/prompts.h"

bool ListStillLoading(const PopSession& pop, Prompts& prompts) {
    if (pop.ListComplete)
        return false;
    prompts.show(Prompts::Icon::Information,
                 QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."),
                 Prompts::Buttons::Ok);
    return true;
}
