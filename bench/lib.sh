# Timing helpers that the benchmark scripts source.

# run_once DIR INPUT CMD...: runs CMD in DIR with standard input from the file INPUT and its output
# thrown away; prints "seconds kilobytes", the wall time and the peak resident set size of CMD.
run_once() {
  local dir=$1 input=$2
  shift 2
  local stats
  stats=$(mktemp)
  (cd "$dir" && /usr/bin/time -o "$stats" -f '%M' "$@" <"$input" >/dev/null) &
  local start end
  start=$(date +%s%N)
  wait $!
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -n 1 "$stats")" | awk '{ printf "%.6f %d\n", $1 / 1e6, $2 }'
  rm -f "$stats"
}

# median: the median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# field N: the Nth number of each line on standard input, their median.
field() { cut -d' ' -f"$1" | median; }

# measure DIR INPUT CMD...: runs CMD $runs times as run_once does; prints "median-seconds
# median-kilobytes".
measure() {
  local samples
  samples=$(for _ in $(seq "$runs"); do run_once "$@"; done)
  echo "$(cut -d' ' -f1 <<<"$samples" | median) $(cut -d' ' -f2 <<<"$samples" | median)"
}

# answers FILE LINE...: writes the answers to a program's prompts, one per line, to FILE.
answers() {
  local file=$1
  shift
  printf '%s\n' "$@" >"$file"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# build_release: configures and builds the release preset with the benchmark programs, quietly.
build_release() {
  cmake --preset release -DLODE_BUILD_BENCH=ON >/dev/null
  cmake --build --preset release -j "$(nproc)" >/dev/null
}

# programs FIRST NAME=PATH... -- ARG...: sets each NAME in turn to the script's arguments ARG...
# from position FIRST on (a path made absolute, as the scripts run programs from other folders; a
# bare name is left to PATH), when the script was given all of them; otherwise builds the release
# preset and sets each NAME to PATH within it.
programs() {
  local first=$1
  shift
  local -a pairs=()
  while [[ $1 != -- ]]; do
    pairs+=("$1")
    shift
  done
  shift
  local i value
  for ((i = 0; i < ${#pairs[@]}; i++)); do
    if (($# >= first - 1 + ${#pairs[@]})); then
      value=${*:first+i:1}
      [[ $value == */* ]] && value=$(realpath "$value")
    else
      ((i > 0)) || build_release
      value=$root/build/release/${pairs[i]#*=}
    fi
    printf -v "${pairs[i]%%=*}" '%s' "$value"
  done
}

# make_example_dataset DIR SIZE NAME: writes SIZE transactions made by the release build's lodeforge
# from the example lists to DIR/NAME, with the lists beside it.
make_example_dataset() {
  local dir=$1 size=$2 name=$3
  cp examples/classes.csv examples/entities.csv "$dir"
  answers "$dir/forge" "$size" "$name" ""
  (cd "$dir" && "$root/build/release/generator/lodeforge" <forge >/dev/null)
}

# use_work_dir: sets work to $BENCH_DIR (made when missing, kept at the end) or to a fresh
# temporary directory, removed at the end.
use_work_dir() {
  if [[ -n ${BENCH_DIR:-} ]]; then
    work=$BENCH_DIR
    mkdir -p "$work"
  else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
  fi
}

# basket_lists DIR: writes the lists of the generated baskets of bench/slice_cost.sh and
# bench/profile.sh to DIR: 12 classes c0 to c11 of 25 entities each, e0 to e299, so that lodeforge
# draws about 30 names a line, about 150 bytes.
basket_lists() {
  awk 'BEGIN { for (c = 0; c < 12; c++) printf "%sc%d:%d", (c ? "," : ""), c, c; print "" }' \
    >"$1/classes.csv"
  awk 'BEGIN { for (e = 0; e < 300; e++) printf "%se%d:%d", (e ? "," : ""), e, e % 12; print "" }' \
    >"$1/entities.csv"
}
