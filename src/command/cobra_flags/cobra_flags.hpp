#pragma once
// The flag values that resource commands share: the resource file flag, the
// schema flags and the key=value map flags.

#include "command/cobra_flags/resource_file.hpp"
#include "command/cobra_flags/schema_flags.hpp"
#include "command/cobra_flags/string_to_string.hpp"
