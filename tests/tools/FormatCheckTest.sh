# FormatCheckTest.sh SOURCE_DIR: scripts/check-format passes a file as clang-format writes it and
# fails, naming it, on one that is not; a tree of both fails naming only the second.
set -uo pipefail
SRC=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp "$SRC/.clang-format" "$T/"
cat > "$T/Formatted.cpp" <<'CPP'
#include "Formatted.h"

int Twice(int Value) { return 2 * Value; }
CPP
printf 'int  Twice( int Value )\n{\n  return 2*Value;\n}\n' > "$T/Misformatted.cpp"
fail() { echo "FAILED: $*"; exit 1; }

out=$("$SRC/scripts/check-format" --root "$T" Formatted.cpp 2>&1) || fail "a formatted file was refused: $out"
out=$("$SRC/scripts/check-format" --root "$T" Misformatted.cpp 2>&1) && fail "a misformatted file passed: $out"
grep -q "^  Misformatted.cpp$" <<<"$out" || fail "the misformatted file is not named: $out"
# Without arguments, every file of a tree that is not a git repository.
out=$("$SRC/scripts/check-format" --root "$T" 2>&1) && fail "the tree passed: $out"
grep -q "1 file(s) differ" <<<"$out" && grep -q "^  Misformatted.cpp$" <<<"$out" || fail "wrong files named: $out"
# What --fix writes passes.
"$SRC/scripts/check-format" --root "$T" --fix Misformatted.cpp || fail "--fix failed"
out=$("$SRC/scripts/check-format" --root "$T" 2>&1) || fail "the fixed tree was refused: $out"
echo "check-format: refuses the misformatted file, passes the formatted ones"
