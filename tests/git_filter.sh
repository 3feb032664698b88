#!/bin/sh
# Records stored as their texts in a real git repository, set up by the
# README's own lines: a line a field in UTF-8 in the repository and the
# record's bytes in the working tree, a clone that gets every record back
# with git status clean, a field change as one line, git blame of a field,
# git's own merge of changes to fields apart, the driver's merge of
# adjacent fields, a conflict resolved with fmedit --conflict, a record
# that no text keeps refused at git add, and a repository of bytes moved.
#     git_filter.sh FOLDER_OF_THE_PROGRAMS README
set -eu
PATH="$(cd "$1" && pwd):$PATH"
export PATH
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
TMPDIR=$work/tmp
export TMPDIR
LC_ALL=C.UTF-8
export LC_ALL
cd "$work"
failed=0
fail() {
    echo "FAILED: $1" >&2
    failed=1
}
# The README's lines that set a repository up for texts: the line of
# .gitattributes, which a clone has with the rest, and the configuration.
attributes() {
    eval "$(grep -E "^echo '.*filter=record" "$readme")"
}
configure() {
    eval "$(grep -E "^git config (filter\.record|merge\.record-text)\." "$readme")"
}
same() { # what, expected (printf), file
    printf -- "$2" | cmp -s - "$3" || fail "$1: $(od -c "$3" | head -5)"
}
new_repo() {
    git init -q -b main "$1"
    git -C "$1" config user.email tests@example.org
    git -C "$1" config user.name tests
}

new_repo repo
cd repo
attributes
configure
[ "$(git config filter.record.process)" = "fmedit --filter" ] || fail "the README's lines set no filter"
printf 'SMITH\376JOHN\37612 HIGH ST\376SPRINGFIELD\376IL' > cust.rec
printf 'ID\376Ren\202\375X\376\377' > NAME.REC
printf 'A\rB\376C' > cr.rec
git add cust.rec NAME.REC .gitattributes
git commit -qm first
git cat-file blob HEAD:cust.rec > ../stored
same "stored text" 'SMITH\nJOHN\n12 HIGH ST\nSPRINGFIELD\nIL\n' ../stored
git cat-file blob HEAD:NAME.REC > ../stored
same "stored letters" 'ID\nRen\303\251\302\262X\n\302\240\n' ../stored
# A record that no text keeps is refused, and nothing is stored.
if git add cr.rec 2> ../said; then fail "git add took cr.rec"; fi
grep -qF "Record file cr.rec holds a CR, an LF or a Ctrl-Z in field 1, which its text cannot keep" ../said ||
    fail "git add of cr.rec said: $(cat ../said)"
[ -z "$(git ls-files cr.rec)" ] || fail "cr.rec was stored"
rm cr.rec

# A clone with the same lines gets every record back, and stays clean.
cd ..
git clone -q --no-checkout repo clone
cd clone
configure
git checkout -q main
cmp -s cust.rec ../repo/cust.rec && cmp -s NAME.REC ../repo/NAME.REC || fail "the clone's records differ"
[ -z "$(git status --porcelain)" ] || fail "status after checkout: $(git status --porcelain)"
touch cust.rec NAME.REC
[ -z "$(git status --porcelain)" ] || fail "status after touch: $(git status --porcelain)"
# A field changed is one line out and one in, and blame names its commit.
printf 'SMITH\376JOHN\37614 HIGH ST\376SPRINGFIELD\376IL' > cust.rec
git diff --no-color -U0 cust.rec | grep '^[-+]' | grep -v '^[-+][-+][-+] ' > ../changed || true
same "git diff" '-12 HIGH ST\n+14 HIGH ST\n' ../changed
git commit -qam street
street=$(git rev-parse --short HEAD)
git blame -s -L3,3 cust.rec | grep -q "^$street" || fail "git blame of field 3: $(git blame -s -L3,3 cust.rec)"
git blame -s -L2,2 cust.rec | grep -q "^$street" && fail "git blame of field 2 names the later commit"

# Two branches that change fields apart (1 and 4): git's own line merge,
# without the driver, merges them.
branch_merge() { # name, ours, theirs, expected record, expected status, driver or not
    git checkout -q -b "$1-theirs" main
    printf "$3" > cust.rec
    git commit -qam "$1: theirs"
    git checkout -q -b "$1-ours" main
    printf "$2" > cust.rec
    git commit -qam "$1: ours"
    status=0
    if [ "$6" = driver ]; then
        git merge -q --no-edit "$1-theirs" > ../said 2>&1 || status=$?
    else
        git config --unset merge.record-text.driver
        git merge -q --no-edit "$1-theirs" > ../said 2>&1 || status=$?
        configure
    fi
    [ "$status" -eq "$5" ] || fail "$1: git merge ended with $status: $(cat ../said)"
    same "$1: the merged record" "$4" cust.rec
}
base='SMITH\376JOHN\37614 HIGH ST\376SPRINGFIELD\376IL'
branch_merge apart 'SMYTH\376JOHN\37614 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOHN\37614 HIGH ST\376SHELBYVILLE\376IL' 'SMYTH\376JOHN\37614 HIGH ST\376SHELBYVILLE\376IL' 0 own
git checkout -q main
# Adjacent fields (2 and 3): the driver merges them.
branch_merge adjacent 'SMITH\376JACK\37614 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOHN\37616 ELM ST\376SPRINGFIELD\376IL' 'SMITH\376JACK\37616 ELM ST\376SPRINGFIELD\376IL' 0 driver
git checkout -q main
# One field changed two ways: a conflict, the record holding both sides
# as fields between the markers, resolved with fmedit --conflict.
branch_merge conflict 'SMITH\376JACK\37614 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JILL\37614 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376<<<<<<< ours\376JACK\376=======\376JILL\376>>>>>>> theirs\37614 HIGH ST\376SPRINGFIELD\376IL' 1 driver
printf '#!/bin/sh\nprintf "SMITH\\r\\nJACK JILL\\r\\n14 HIGH ST\\r\\nSPRINGFIELD\\r\\nIL\\r\\n" > "$1"\n' > ../editor
chmod +x ../editor
EDITOR=../editor VISUAL= FMEDIT_CODE_PAGE=none fmedit --conflict cust.rec < /dev/null > ../said 2>&1 ||
    fail "fmedit --conflict: $(cat ../said)"
git add cust.rec && git commit -qm resolved
git cat-file blob HEAD:cust.rec > ../stored
same "the resolved text" 'SMITH\nJACK JILL\n14 HIGH ST\nSPRINGFIELD\nIL\n' ../stored
cd ..

# A repository of the records' bytes, moved to texts by the README's lines.
new_repo bytes
cd bytes
printf 'ID\376B\375C' > a.rec
echo '*.[Rr][Ee][Cc] diff=record merge=record' > .gitattributes
git add . && git commit -qm bytes
: > .gitattributes
attributes
configure
git add --renormalize . && git commit -qm texts
git cat-file blob HEAD:a.rec > ../stored
same "renormalized" 'ID\nB\302\262C\n' ../stored
cmp -s a.rec - < /dev/null && fail "a.rec was emptied"
[ -z "$(git status --porcelain)" ] || fail "status after the move: $(git status --porcelain)"

[ "$failed" -eq 0 ] && echo "records as texts in git: stored, checked out, diffed, blamed, merged as expected"
exit "$failed"
