#pragma once
// JSON at the level of text, one job per file: checking (json_syntax.hpp),
// reading into generic values (json_repair.hpp) and writing (json_write.hpp).

#include "core/codec/json_repair.hpp"
#include "core/codec/json_syntax.hpp"
#include "core/codec/json_write.hpp"
