#pragma once

// GIO, under GMime, names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

// GMime, set up once for the whole run: the first call initialises the library. The options
// read 8-bit text that no charset names (such as an encoded word in a charset the platform
// does not know) as UTF-8 where it is valid UTF-8 and as Windows-1252 otherwise, the rule the
// program applies to raw header bytes too. Owned by the library for the whole run.
GMimeParserOptions* MailParserOptions();
