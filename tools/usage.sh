# Sourced by the suite's scripts, first thing: answer_usage TEXT MIN "$@" prints TEXT on standard output
# and ends with 0 for -h or --help; for any other first argument that starts with "-", or fewer than MIN
# arguments, it prints TEXT on standard error and ends with 1. Otherwise the script goes on.
answer_usage() {
    text=$1 min=$2
    shift 2
    case ${1:-} in
        -h|--help) printf '%s\n' "$text"; exit 0 ;;
        -*) printf '%s\n' "$text" >&2; exit 1 ;;
    esac
    [ $# -ge "$min" ] || { printf '%s\n' "$text" >&2; exit 1; }
}
