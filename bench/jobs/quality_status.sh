# The code-quality tool status (get_code_quality_status) through a running instance, as
# the window calls it, against what a user types to ask the same: `npx --no-install tsc
# --version` and then the same for eslint, in the project folder. Two projects: one with
# neither tool installed (npx looks and gives up), and one whose node_modules holds both
# (the pinned TypeScript and ESLint of tests/fixtures/frontend_project, which
# scripts/install-deps installs). The instance runs in the project's folder "app", so the
# project is the folder above it, as the front-end analyzer takes it.
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
fixture="$(cd "$(dirname "$BENCH_LIB")/.." && pwd)/tests/fixtures/frontend_project"
work="$BENCH_WORK/quality_status"
mkdir -p "$work/none/app" "$work/both/app"
if [ -d "$fixture/node_modules/.bin" ]; then
  ln -sfn "$fixture/node_modules" "$work/both/node_modules"
fi
peer='npx --no-install tsc --version >/dev/null 2>&1; npx --no-install eslint --version >/dev/null 2>&1; true'
for project in none both; do
  if [ "$project" = both ] && [ ! -e "$work/both/node_modules" ]; then
    echo "quality_status: $fixture/node_modules is missing (scripts/install-deps); its row is left out" >&2
    continue
  fi
  instance_start "$work/$project/home" "$work/$project/app"
  answer=$(instance_invoke get_code_quality_status)
  case "$project" in
    none) [[ $answer == *'"tscAvailable":false'* ]] || { echo "quality_status: tsc found in an empty project: $answer" >&2; exit 1; } ;;
    both) [[ $answer == *'"tscAvailable":true,"eslintAvailable":true'* ]] || { echo "quality_status: the tools were not found: $answer" >&2; exit 1; } ;;
  esac
  BENCH_INSTANCE=$(instance_command get_code_quality_status)
  label="no tools"
  [ "$project" = both ] && label="tsc and eslint"
  bench_pair quality_status "$label" \
    "$(in_process_command "$work/$project/app" get_code_quality_status)" \
    "cd '$work/$project' && $peer"
  unset BENCH_INSTANCE
  instance_stop
done
