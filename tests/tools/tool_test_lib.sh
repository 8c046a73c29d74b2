# Shared by the tool tests: sourced after TOOL (the binary under test) and
# case_name are set. Makes a scratch folder holding a copy of the fixtures
# and enters it, and gives the run and expect helpers; a test ends with
# `[ "$failures" -eq 0 ]`.
# Usage: source tool_test_lib.sh FIXTURES_DIR

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1"/* "$work"/
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# run ARGS... : runs the tool, leaving stdout in out, stderr in err, status in status.
run() {
    "$TOOL" "$@" </dev/null >out 2>err
    status=$?
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "$(basename "$TOOL") ${*:2}: exit $status, expected $1; stderr: $(cat err)"
}

expect_empty() {
    [ ! -s "$1" ] || fail "$1 should be empty: $(head -c 400 "$1")"
}

# expect_stderr_line TEXT : one line of stderr is exactly TEXT.
expect_stderr_line() {
    grep -Fxq -- "$1" err || fail "stderr lacks the line '$1'; it holds: $(cat err)"
}

# expect_usage_errors : reads "ARGS;PROBLEM;USAGE" lines from stdin; each ARGS
# must exit 2 with nothing on stdout and both lines on stderr.
expect_usage_errors() {
    while IFS=';' read -r args problem usage; do
        # shellcheck disable=SC2086
        run $args
        expect_status 2 $args
        expect_empty out
        expect_stderr_line "$problem"
        expect_stderr_line "$usage"
    done
}
