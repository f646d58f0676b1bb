#!/usr/bin/env bash
# Start-up time, listing wall and CPU time against curl, peak memory of a
# listing, the CPU time of an SQL preview that waits and receives nothing, and
# time and peak memory of a 1 GB job-file upload against curl. Ends with the
# table of BENCHMARKS.md: one row per target, ready to paste.
#   bash scripts/bench.sh [BUILD_DIR] [STEP...]
# STEP is any of startup, listing, memory, idle, upload; all of them when none
# is named. BENCH_BEFORE=<build folder> also lists with that build's velquarin,
# in the same runs against the same fake.
set -euo pipefail
source "$(dirname "$0")/fake_session.sh"
bash "$(dirname "$0")/install-deps.sh" --program hyperfine time curl

commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD -- src tests CMakeLists.txt || commit="$commit with local changes"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rows=()

start_fake_session "${1:-build/release}" 10000
shift || true
steps=("$@")
wanted() { [ ${#steps[@]} -eq 0 ] || [[ " ${steps[*]} " == *" $1 "* ]]; }

# Median seconds of command N (1-based) in a hyperfine CSV export. The median,
# not the mean: on a shared machine a few runs take several times as long as
# the rest, and they land on whichever command happens to be running.
median() { awk -F, -v n="$2" 'NR == n + 1 { print $4 }' "$1"; }
# The median of the numbers in a file, one a line.
median_of() { sort -n "$1" | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if wanted startup; then
  echo "== start-up: velquarin --version against an empty C++ program"
  printf 'int main() { return 0; }\n' >"$work/empty.cpp"
  g++ -O2 -o "$work/empty" "$work/empty.cpp"
  hyperfine -N --warmup 20 --runs 300 --export-csv "$work/startup.csv" "$bin --version" "$work/empty" >/dev/null
  a=$(median "$work/startup.csv" 1) b=$(median "$work/startup.csv" 2)
  awk -v a="$a" -v b="$b" \
    'BEGIN { printf "velquarin %.2f ms, empty program %.2f ms, difference %.2f ms (target: within 3 ms)\n", a*1000, b*1000, (a-b)*1000 }'
  rows+=("$(awk -v a="$a" -v b="$b" 'BEGIN {
    printf "| start-up (`--version`) | %.2f ms | empty program %.2f ms: %.2f ms more | within 3 ms of the empty program | %s |", \
      a*1000, b*1000, (a-b)*1000, (a-b)*1000 <= 3 ? "yes" : "no" }')")
fi

if wanted listing; then
  echo "== listing: 200 pages of 50 connections, velquarin -o json against curl on one connection"
  urls=()
  page_token=""
  for _ in $(seq 200); do
    url="$fake_url/v1alpha2/connections?page_size=50&page_token=$page_token"
    urls+=("$url")
    page_token=$(curl -s -H "Authorization: Bearer $token" "$url" |
      sed -n 's/.*"next_page_token":"\([^"]*\)".*/\1/p')
  done
  printf '%s\n' "${urls[@]}" | sed 's/^/url = "/; s/$/"/' >"$work/curl.cfg"
  # A freshly started fake serves its first few listings slower; warm it up
  # before either command is measured, so that neither pays for it.
  for _ in $(seq 5); do curl -s -o /dev/null -H "Authorization: Bearer $token" -K "$work/curl.cfg" >/dev/null; done
  programs=("$bin")
  names=("velquarin")
  if [ -n "${BENCH_BEFORE:-}" ]; then
    programs+=("$PWD/$BENCH_BEFORE/velquarin")
    names+=("before")
  fi
  curl_list="curl -s -o /dev/null -H 'Authorization: Bearer $token' -K $work/curl.cfg"
  # Wall time and CPU time (user + system) of the same runs: the commands run
  # in turn, 20 times each after 3 warm-up rounds, so that a change in the
  # host's speed while the step runs falls on all of them alike (with the runs
  # of each command in one block, two builds of nearly the same sources came
  # out 1.15 and 1.34 times curl in one run). Each is started by the shell
  # itself, HOME set by the shell.
  timed=()
  for program in "${programs[@]}"; do timed+=("HOME=$work/home $program connection list -o json"); done
  timed+=("$curl_list")
  last=${#timed[@]}
  TIMEFORMAT='%3R %3U %3S'
  for i in $(seq 23); do
    for c in $(seq "$last"); do
      { time eval "${timed[c - 1]}" >/dev/null 2>&1; } 2>"$work/time.one"
      if [ "$i" -gt 3 ]; then
        awk '{ print $1 * 1000 }' "$work/time.one" >>"$work/wall.$c"
        awk '{ print ($2 + $3) * 1000 }' "$work/time.one" >>"$work/cpu.$c"
      fi
    done
  done
  curl_wall=$(median_of "$work/wall.$last")
  curl_cpu=$(median_of "$work/cpu.$last")
  for c in $(seq $((last - 1))); do
    wall=$(median_of "$work/wall.$c")
    cpu=$(median_of "$work/cpu.$c")
    awk -v n="${names[c - 1]}" -v a="$wall" -v b="$curl_wall" -v u="$cpu" -v v="$curl_cpu" 'BEGIN {
      printf "%s: wall %.1f ms, curl %.1f ms, ratio %.2f (target: at most 1.3); CPU %.1f ms, curl %.1f ms, ratio %.2f (target: at most 2)\n", \
        n, a, b, a/b, u, v, u/v }'
  done
  wall=$(median_of "$work/wall.1")
  cpu=$(median_of "$work/cpu.1")
  rows+=("$(awk -v a="$wall" -v b="$curl_wall" 'BEGIN {
    printf "| listing (200 pages of 50), wall time | %.1f ms | curl %.1f ms: %.2f times | at most 1.3 times curl | %s |", \
      a, b, a/b, a/b <= 1.3 ? "yes" : "no" }')")
  rows+=("$(awk -v u="$cpu" -v v="$curl_cpu" 'BEGIN {
    printf "| listing (200 pages of 50), CPU time | %.1f ms | curl %.1f ms: %.2f times | at most 2 times curl | %s |", \
      u, v, u/v, u/v <= 2 ? "yes" : "no" }')")
fi

if wanted memory; then
  for resource in connection stream; do
    echo "== peak resident memory of the listing of 10000 ${resource}s"
    sizes=()
    for size in 10 50 200; do
      rss=$(in_session /usr/bin/time -v "$bin" "$resource" list -o json --size "$size" 2>&1 >/dev/null |
        sed -n 's/.*Maximum resident set size (kbytes): //p')
      echo "page size $size ($((10000 / size)) pages): ${rss} kB (target: under 20 MB, flat in the number of pages)"
      sizes+=("$rss")
    done
    # Flat: the listing of 1000 pages peaks within 10% of the one of 50 pages.
    rows+=("$(awk -v r="$resource" -v s10="${sizes[0]}" -v s50="${sizes[1]}" -v s200="${sizes[2]}" 'BEGIN {
      ok = s10 < 20000 && s50 < 20000 && s200 < 20000 && s10 <= 1.1 * s200
      printf "| peak memory of the %s listing | %.1f / %.1f / %.1f MB at page size 10 / 50 / 200 | | under 20 MB, flat in the number of pages | %s |", \
        r, s10/1000, s50/1000, s200/1000, ok ? "yes" : "no" }')")
  done
fi

if wanted idle; then
  echo "== idle preview: CPU time of a 30-second SQL preview that receives nothing"
  # Empty pages keep coming, one request every 300 ms; SIGINT ends it after 30 s.
  (cd "$work/cwd" && HOME="$work/home" /usr/bin/time -f "%e %U %S" -o "$work/idle.time" \
    timeout --preserve-status -s INT 30 "$bin" pipeline preview "SELECT * FROM idle" >/dev/null 2>"$work/idle.err")
  read -r wall user sys <"$work/idle.time"
  awk -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%.1f s of wall time, CPU %.2f s user + %.2f s system = %.1f%% of one core (target: near zero)\n", w, u, s, (u+s)*100/w }'
  grep "Records received" "$work/idle.err"
  # Near zero: under 1% of one core.
  rows+=("$(awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { p = (u+s)*100/w
    printf "| idle preview (30 s, no records) | %.2f s CPU: %.1f%% of one core | | near zero: no busy wait | %s |", u+s, p, p < 1 ? "yes" : "no" }')")
fi

if wanted upload; then
  echo "== upload: a 1 GB job file, velquarin pipeline create --job-file against curl posting the same multipart body"
  boundary="2f0377ce-9343-4925-97e4-40b322de7e65"
  head -c $((1024 * 1024 * 1024)) /dev/urandom >"$work/cwd/big.jar"
  # curl sends the body velquarin builds, under a grant of its own for a pipeline of its own.
  id=$(curl -s -H "Authorization: Bearer $token" -H "Content-Type: application/json" \
    -d '{"name":"curl-upload"}' "$fake_url/v1alpha2/pipelines/custom" | sed -n 's/^{"id":"\([^"]*\)".*/\1/p')
  grant=$(curl -s -X POST -H "Authorization: Bearer $token" "$fake_url/v1alpha2/pipelines/custom/$id/job-file-token?version=1")
  details=$(printf '%s' "$grant" | sed -n 's/.*"data_plane_request":"\(\([^"\\]\|\\.\)*\)".*/\1/p' | sed 's/\\"/"/g')
  grant_token=$(printf '%s' "$grant" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  {
    printf -- '--%s\r\nContent-Disposition: form-data; name="job_details"\r\nContent-Type: application/json\r\n\r\n%s\r\n' \
      "$boundary" "$details"
    printf -- '--%s\r\nContent-Disposition: form-data; name="job_file"; filename="big.jar"\r\n' "$boundary"
    printf 'Content-Type: application/octet-stream\r\n\r\n'
    cat "$work/cwd/big.jar"
    printf -- '\r\n--%s--\r\n' "$boundary"
  } >"$work/body.bin"
  curl_upload="curl -s -o /dev/null -f -X POST -T $work/body.bin -H 'Expect:' -H 'Authorization: Bearer $grant_token' \
  -H 'Content-Type: multipart/form-data; boundary=\"$boundary\"' $fake_url/v1alpha2/pipelines/custom/$id"
  hyperfine -N --warmup 1 --runs 5 --export-csv "$work/upload.csv" \
    "env HOME=$work/home $bin pipeline create --name big --job-file $work/cwd/big.jar" \
    "$curl_upload" >/dev/null
  a=$(median "$work/upload.csv" 1) b=$(median "$work/upload.csv" 2)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "velquarin %.2f s, curl %.2f s, ratio %.2f (target: at most 1.3)\n", a, b, a/b }'
  rss=$(in_session /usr/bin/time -v "$bin" pipeline create --name big --job-file big.jar 2>&1 >/dev/null |
    sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "peak resident memory of the upload: ${rss} kB (target: under 40 MB)"
  rm -f "$work/body.bin" "$work/cwd/big.jar"
  rows+=("$(awk -v a="$a" -v b="$b" -v rss="$rss" 'BEGIN {
    printf "| upload (1 GB job file) | %.2f s, peak memory %.1f MB | curl %.2f s: %.2f times | at most 1.3 times curl; under 40 MB | %s |", \
      a, rss/1000, b, a/b, (a/b <= 1.3 && rss < 40000) ? "yes" : "no" }')")
fi

echo
echo "== the table of BENCHMARKS.md: commit $commit, $(date -u +%Y-%m-%d), load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "| what | figure | reference in the same run | target | met |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
