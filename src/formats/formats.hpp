#pragma once
// The output formats shared by every command: the interface, JSON, YAML and
// the --output flag that chooses among them.

#include "formats/flag.hpp"           // IWYU pragma: export
#include "formats/json.hpp"           // IWYU pragma: export
#include "formats/output_format.hpp"  // IWYU pragma: export
#include "formats/yaml.hpp"           // IWYU pragma: export
