# TidyCheckTest.sh SOURCE_DIR: scripts/run-clang-tidy, with the repository's .clang-tidy files, fails on
# a planted fault and on a mutable global in app/, names each, and passes the clean units and a global
# of the platform.
set -uo pipefail
SRC=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/app" "$T/platform" "$T/build"
cp "$SRC/.clang-tidy" "$T/"
cp "$SRC/app/.clang-tidy" "$T/app/"
[ -f "$SRC/platform/.clang-tidy" ] && cp "$SRC/platform/.clang-tidy" "$T/platform/"
cat > "$T/app/Planted.cpp" <<'CPP'
#include <string>
#include <utility>

std::string Joined() {
    std::string first = "a";
    std::string second = std::move(first);
    return first + second;
}
CPP
printf 'int Counter = 0;\n\nint Next() { return ++Counter; }\n' > "$T/app/Global.cpp"
printf 'int Counter = 0;\n\nint Next() { return ++Counter; }\n' > "$T/platform/Global.cpp"
printf '#include <string>\n\nstd::string Joined(const std::string& a) { return a + "b"; }\n' > "$T/app/Clean.cpp"
{
  echo "["
  sep=""
  for f in app/Planted.cpp app/Global.cpp platform/Global.cpp app/Clean.cpp; do
    o=${f//\//_}.o
    printf '%s{"directory": "%s", "command": "c++ -std=c++20 -o %s -c %s", "file": "%s"}\n' \
      "$sep" "$T/build" "$o" "$T/$f" "$T/$f"
    sep=","
  done
  echo "]"
} > "$T/build/compile_commands.json"
fail() { echo "FAILED: $*"; exit 1; }
cd "$T"

out=$("$SRC/scripts/run-clang-tidy" -p build --root "$T" -j 2 app/Clean.cpp platform/Global.cpp 2>&1) ||
  fail "clean units were refused: $out"
out=$("$SRC/scripts/run-clang-tidy" -p build --root "$T" -j 2 --findings "$T/findings.txt" 2>&1) &&
  fail "the planted findings passed: $out"
echo "$out"
grep -q "^app/Planted.cpp:7: bugprone-use-after-move: " "$T/findings.txt" || fail "the use after move is not named"
grep -q "^app/Global.cpp:1: cppcoreguidelines-avoid-non-const-global-variables: " "$T/findings.txt" ||
  fail "the global in app/ is not named"
grep -q "^platform/" "$T/findings.txt" && fail "the platform's global was refused"
[ "$(wc -l < "$T/findings.txt")" -eq 2 ] || fail "other findings than the two planted: $(cat "$T/findings.txt")"
echo "run-clang-tidy: refuses the planted findings, passes the clean units"
