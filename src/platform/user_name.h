#pragma once
// The user's name as the environment gives it, for the author of new marks
// and notes.
#include <optional>
#include <string>

// USERNAME when it is set (empty too), else USER; none when neither is set.
// The bytes as they are: whoever shows them checks that they are text.
std::optional<std::string> user_name_variable();
