#!/usr/bin/env bash
# Checks the #include "..." lines of src/ against the folder order of
# ARCHITECTURE.md: a folder includes itself and the folders on the lines
# above its own, never one on its own line or below. Prints each include that
# breaks the order, as file:line and the rule, and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# From the bottom up; folders on one line are one level.
order='
core
sdk util features browser
diag
cli
appconfig
formats
command
config login
v1alpha2 v1alpha1
root
cmd
'

grep -rnE --include='*.cpp' --include='*.hpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src |
  awk -v order="$order" '
    BEGIN {
      lines = split(order, line, "\n")
      for (i = 1; i <= lines; i++) {
        if (line[i] ~ /^[[:space:]]*$/) continue
        level++
        count = split(line[i], names, " ")
        for (j = 1; j <= count; j++) rank[names[j]] = level
      }
    }
    {
      # file:line:text
      first = index($0, ":")
      file = substr($0, 1, first - 1)
      rest = substr($0, first + 1)
      second = index(rest, ":")
      where = file ":" substr(rest, 1, second - 1)
      match(rest, /"[^"]*"/)
      target = substr(rest, RSTART + 1, RLENGTH - 2)
      split(file, part, "/")
      from = part[2]
      slash = index(target, "/")
      to = slash ? substr(target, 1, slash - 1) : ""

      if (!(from in rank)) {
        broken("src/" from " is not in the order of ARCHITECTURE.md")
      } else if (to == "") {
        broken("\"" target "\": an include names its path from src/")
      } else if (!(to in rank)) {
        broken("\"" target "\": " to " is not a folder in the order of ARCHITECTURE.md")
      } else if (to != from && rank[to] == rank[from]) {
        broken(from " includes " to ": folders on one level do not include each other")
      } else if (rank[to] > rank[from]) {
        broken(from " includes " to ": a folder never includes one above it")
      }
    }
    function broken(rule) {
      print where ": " rule
      failures++
    }
    END {
      if (failures) {
        printf "check-includes: %d include(s) against the order of ARCHITECTURE.md\n", failures
        exit 1
      }
    }'
