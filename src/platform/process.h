#pragma once
// Starting a program that outlives this one: not waited for, in a session
// of its own, its standard streams on /dev/null.
#include <string>
#include <vector>

// How the program is found: the exact file named, or a name looked up in PATH.
enum class ProgramLookup { ExactFile, SearchPath };

// 0 when it started, or the errno of the failure (an exec refused by the
// system, EACCES or EPERM among them, is reported here too).
int start_detached_process(const std::string& path, const std::vector<std::string>& arguments,
                           ProgramLookup lookup = ProgramLookup::ExactFile);
