/*
 * Initialises GMime once per process and returns one shared parser options object, created under
 * std::call_once so that concurrent first callers wait for it.
 */
#include "mail/gmimeoptions.h"

#include <mutex>

GMimeParserOptions* MailParserOptions() {
    static std::once_flag once;
    static GMimeParserOptions* options = nullptr;
    std::call_once(once, [] {
        g_mime_init();
        options = g_mime_parser_options_new();
        // The null pointer ends the list for the setter; the order sets UTF-8 to be tried before
        // Windows-1252.
        const char* fallback[] = {"utf-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(options, fallback);
    });
    return options;
}
