#pragma once
// The flag values that resource commands share: the resource file flag, the
// schema flags and the key=value map flags.

#include "v1alpha2/cobra_flags/resource_file.hpp"
#include "v1alpha2/cobra_flags/schema_flags.hpp"
#include "v1alpha2/cobra_flags/string_to_string.hpp"
