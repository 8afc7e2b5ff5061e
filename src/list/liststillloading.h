#pragma once

class Prompts;

// The guard of the list commands that need a complete list (sorting, preview): true when the
// list is still being read, after the waiting notice has been shown.
bool ListStillLoading(bool listComplete, Prompts& prompts);
