#!/usr/bin/env bash
# Checks that every path of the tree and every scripts/ command that the docs name exists, so that
# a file moved or renamed cannot leave the guide pointing at nothing.
#   bash scripts/check-docs.sh [FILE.md ...]     (default: README.md ARCHITECTURE.md)
# A path is what stands in `backticks`, in a fenced block of shell commands (```sh) or as a link's
# target and begins with a folder of the tree (src/, tests/, scripts/, ...) or names a file at its
# top; a `*` in it must match at least one file, and a program built from one source may be named
# without the source's extension (fuzz/memory_files), and a pattern with <placeholders> is skipped. Other fenced blocks are drawings, whose names
# are relative to their place in the drawing. Paths the program or the build makes (build/, dist/, ~/...)
# are not the tree's and are not checked.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

docs=("$@")
[ "${#docs[@]}" -eq 0 ] && docs=(README.md ARCHITECTURE.md)

# The folders and top-level files a path of the tree starts with.
roots='(src|tests|bench|fuzz|scripts|cmake|packaging|resources|docs|tools|\.ci)/'
topfiles='(README\.md|ARCHITECTURE\.md|CHANGES\.md|CMakeLists\.txt)'

# Prints "line<TAB>candidate" for each path-like text of one document.
candidates() {
    awk '
        /^[ \t]*(```|~~~)/ {
            if (!fenced) { fenced = 1; commands = ($0 ~ /(```|~~~)[ \t]*(sh|bash|shell|console)[ \t]*$/) }
            else fenced = 0
            next
        }
        {
            line = $0
            if (fenced) { if (commands) print NR "\t" line; next }
            # Inline code spans and link targets only.
            while (match(line, /`[^`]+`/)) {
                print NR "\t" substr(line, RSTART + 1, RLENGTH - 2)
                line = substr(line, RSTART + RLENGTH)
            }
            line = $0
            while (match(line, /\]\([^)]+\)/)) {
                print NR "\t" substr(line, RSTART + 2, RLENGTH - 3)
                line = substr(line, RSTART + RLENGTH)
            }
        }' "$1"
}

exists() {
    local path="$1"
    path="${path%/}"
    [ -z "$path" ] && return 1
    if [[ "$path" == *\** ]]; then
        # A pattern: any match will do.
        compgen -G "$path" >/dev/null
    else
        [ -e "$path" ] || compgen -G "$path.*" >/dev/null
    fi
}

failures=0
for doc in "${docs[@]}"; do
    if [ ! -f "$doc" ]; then
        echo "check-docs: $doc is missing"
        failures=$((failures + 1))
        continue
    fi
    while IFS=$'\t' read -r number text; do
        # Every token of the text that starts like a path of the tree, cut at what ends a path.
        while read -r word; do
            # A pattern such as tests/test_<name>.cpp names no one file.
            [[ -z "$word" || "$word" == *"<"* ]] && continue
            # A link with an anchor names the file before it.
            word="${word%%#*}"
            if ! exists "$word"; then
                echo "check-docs: $doc:$number: $word does not exist"
                failures=$((failures + 1))
            fi
        done < <(grep -oE "(^|[^A-Za-z0-9_./-])(${roots}[A-Za-z0-9_./*@+<>-]*|${topfiles})" <<<"$text" \
                     | sed -E 's/^[^A-Za-z0-9_.]//; s/[.:;)]+$//')
    done < <(candidates "$doc")
done

if [ "$failures" -gt 0 ]; then
    echo "check-docs: $failures path(s) named in the docs do not exist"
    exit 1
fi
echo "check-docs: every path named in ${docs[*]} exists"
