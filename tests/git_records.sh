#!/bin/sh
# Records kept in a real git repository, configured by the README's own
# lines: git diff shows a changed field as one line out and one line in, its
# letters as letters and every byte that no text holds as itself, through
# fmedit --show as a textconv, and
# git-merge-record merges two branches field by field, or leaves a conflict
# with our version as it was, which git-mergetool-record resolves in the
# editor through fmedit.
#     git_records.sh FOLDER_OF_THE_PROGRAMS GIT_MERGE_RECORD README
set -eu
PATH="$(cd "$1" && pwd):$(cd "$(dirname "$2")" && pwd):$PATH"
export PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What fmedit keeps of an edit given up goes with the rest.
mkdir "$work/tmp"
TMPDIR=$work/tmp
export TMPDIR
cd "$work"
failed=0
fail() {
    echo "FAILED: $1" >&2
    failed=1
}

git init -q -b main repo
cd repo
git config user.email tests@example.org
git config user.name tests
# The README's own lines of configuration, in a UTF-8 locale.
eval "$(grep -E '^(echo .\*\.\[Rr\]\[Ee\]\[Cc\] diff=|git config (diff|merge)\.record\.)' "$3")"
LC_ALL=C.UTF-8
export LC_ALL
printf 'SMITH\376JOHN\37612 HIGH ST\376SPRINGFIELD\376IL' > cust.rec
printf 'A\rB\376C\376D\376E' > crlf.rec
git add . && git commit -qm first

# Diffs: each case commits a record, changes it, and compares the lines
# git diff shows going out and coming in with those expected.
diff_case() { # file, committed, changed, expected lines
    printf "$2" > "$1"
    git add "$1" && git commit -q --allow-empty -m "diff: $1"
    printf "$3" > "$1"
    git diff --no-color -U0 "$1" | grep '^[-+]' | grep -v '^[-+][-+][-+] ' > ../changed || true
    printf -- "$4" | cmp -s - ../changed || fail "git diff of $1 shows: $(od -c ../changed)"
    git checkout -q "$1"
}

# The one field that changed.
diff_case cust.rec 'SMITH\376JOHN\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOHN\37614 HIGH ST\376SPRINGFIELD\376IL' '-12 HIGH ST\n+14 HIGH ST\n'
# A record named as DOS names it is a record too.
diff_case CUST.REC 'ID\376OLD\376END' 'ID\376NEW\376END' '-OLD\n+NEW\n'
[ "$(git check-attr diff CUST.REC)" = "CUST.REC: diff: record" ] || fail "CUST.REC: $(git check-attr diff CUST.REC)"
# The letters of the code page as letters, in UTF-8.
diff_case name.rec 'ID\376Ren\202\375X\376END' 'ID\376H\202l\212ne\375X\376END' \
    '-Ren\303\251\302\262X\n+H\303\251l\303\250ne\302\262X\n'
# A change after a Ctrl-Z, and bytes that no text holds, shown as themselves.
diff_case ctrlz.rec 'A\376B\032OLD' 'A\376B\032NEW' '-B\342\220\232OLD\n+B\342\220\232NEW\n'
diff_case cr.rec 'A\rB\376C' 'A\rX\376C' '-A\342\220\215B\n+A\342\220\215X\n'
# A field that holds the letters of an escape is told from the byte.
diff_case caret.rec 'A\rB\376C' 'A^MB\376C' '-A\342\220\215B\n+A^MB\n'

# Merges: each case commits one version on a branch and another on main,
# then merges the branch into main.
merge() { # name, file, theirs, ours, expected status, expected record, what git merge says, if anything
    git checkout -q -b "$1" main
    printf "$3" > "$2"
    git commit -qam "theirs: $1"
    git checkout -q main
    printf "$4" > "$2"
    git commit -qam "ours: $1"
    status=0
    git merge -q --no-edit "$1" > ../merge.said 2>&1 || status=$?
    [ "$status" -eq "$5" ] || fail "$1: git merge ended with $status"
    [ -z "${7:-}" ] || grep -qF -- "$7" ../merge.said || fail "$1: git merge said $(cat ../merge.said)"
    printf "$6" | cmp -s - "./$2" || fail "$1: $2 holds $(od -c "./$2" | head -3)"
    git merge --abort > /dev/null 2>&1 || true
    git reset -q --hard main
}

merge clean cust.rec 'SMITH\376JANE\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOHN\37612 HIGH ST\376SPRINGFIELD\376MO' 0 \
    'SMITH\376JANE\37612 HIGH ST\376SPRINGFIELD\376MO'
merge same-field cust.rec 'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376MO' \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376MO' 1 \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376MO'
# The driver is given git's own names for the versions, whatever the
# record's name.
printf 'SMITH\376JOHN\37612 HIGH ST\376SPRINGFIELD\376IL' > ./-dash.rec
git add -- -dash.rec && git commit -qm "base: -dash.rec"
merge dash-clean -dash.rec 'SMITH\376JANE\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOHN\37612 HIGH ST\376SPRINGFIELD\376MO' 0 \
    'SMITH\376JANE\37612 HIGH ST\376SPRINGFIELD\376MO'
# A record its text cannot keep is named, with the ways on.
merge no-round-trip crlf.rec 'A\rB\376X\376D\376E' 'A\rB\376C\376D\376Y' 1 'A\rB\376C\376D\376Y' \
    'git-merge-record: the common ancestor of crlf.rec holds a CR, an LF or a Ctrl-Z inside a field, which its text cannot keep; left as a conflict: keep one side whole with git checkout --ours -- crlf.rec (or --theirs), then git add -- crlf.rec'

# Conflicts resolved with git mergetool, through fmedit with an editor that
# saves the bytes of ../edited over the text, or leaves it as it is.
git config mergetool.record.cmd 'git-mergetool-record "$BASE" "$LOCAL" "$REMOTE" "$MERGED"'
git config mergetool.record.trustExitCode true
git config mergetool.keepBackup false
printf '#!/bin/sh\ncp "$1" ../seen\n[ -e "%s" ] && cp "%s" "$1"\nexit 0\n' "$work/edited" "$work/edited" > ../editor
chmod +x ../editor
mergetool() { # name, file, base, theirs, ours, edited text or -, expected status, expected record, message,
              # and where an edit is kept: the text the named command is given, and the record it writes
    name=$1 file=$2 edited=$6 want=$7 record=$8 said=$9
    printf "$3" > "./$file"
    git add -- "$file" && git commit -q --allow-empty -m "base: $name"
    git checkout -q -b "tool-$name" main
    printf "$4" > "./$file"
    git commit -qam "theirs: $name"
    git checkout -q main
    printf "$5" > "./$file"
    git commit -qam "ours: $name"
    git merge -q --no-edit "tool-$name" > /dev/null 2>&1 && fail "$name: the merge had no conflict"
    rm -f "$work/edited"
    [ "$edited" = - ] || printf "$edited" > "$work/edited"
    status=0
    EDITOR=../editor VISUAL= FMEDIT_CODE_PAGE=none git mergetool --tool=record --no-prompt -- "$file" \
        < /dev/null > ../said 2>&1 || status=$?
    [ "$status" -eq "$want" ] || fail "$name: git mergetool ended with $status: $(cat ../said)"
    printf "$record" | cmp -s - "./$file" || fail "$name: $file holds $(od -c "./$file" | head -3)"
    grep -qF -- "$said" ../said || fail "$name: git mergetool said $(cat ../said)"
    if [ -n "${10:-}" ]; then
        command=$(sed -n 's/.*; to finish it: //p' ../said | tr -d '\r')
        printf "${10}" > "$work/edited"
        EDITOR=../editor VISUAL= FMEDIT_CODE_PAGE=none sh -c "$command" < /dev/null > ../finished 2>&1 ||
            fail "$name: $command: $(cat ../finished)"
        printf "${11}" | cmp -s - "./$file" || fail "$name: $command left $(od -c "./$file" | head -3)"
        rm -rf "$TMPDIR"/*
    fi
    if [ "$want" -eq 0 ]; then
        [ -z "$(git ls-files -u -- "$file")" ] || fail "$name: $file is still a conflict"
    else
        [ -n "$(git ls-files -u -- "$file")" ] || fail "$name: $file is no conflict any more"
    fi
    # Nothing is left in the folder for temporary files but a kept text
    # that the message names.
    for left in "$TMPDIR"/* "$TMPDIR"/*/*; do
        [ -e "$left" ] || continue
        grep -qF -- "${left%/*}" ../said || fail "$name: $left is left, and not named: $(cat ../said)"
    done
    rm -rf "$TMPDIR"/*
    git merge --abort > /dev/null 2>&1 || true
    git reset -q --hard main
}

base='SMITH\376JOHN\37612 HIGH ST\376SPRINGFIELD\376IL'
# Theirs kept, and a field added; the conflict is resolved.
mergetool resolved cust.rec "$base" 'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376IL' 'SMITH\r\nJILL\r\n12 HIGH ST\r\nSPRINGFIELD\r\nIL\r\nUSA\r\n' 0 \
    'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376IL\376USA' 'FMEDIT completed'
# A record whose name starts with "-" is a record as any other.
mergetool dash -dash.rec "$base" 'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376IL' 'SMITH\r\nJILL\r\n12 HIGH ST\r\nSPRINGFIELD\r\nIL\r\n' 0 \
    'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376IL' 'FMEDIT completed'
# git cannot write the versions of such a name for its tool: they are read
# from its index, and the editor is shown both sides.
printf 'SMITH\r\n<<<<<<< ours\r\nJOAN\r\n=======\r\nJILL\r\n>>>>>>> theirs\r\n12 HIGH ST\r\nSPRINGFIELD\r\nIL\r\n' |
    cmp -s - ../seen || fail "-dash.rec: the editor was shown $(od -c ../seen | head -5)"
# An editor that saves nothing, and one that leaves a marker: ours stays,
# and so does the conflict; the messages name the record as git does.
mergetool unresolved cust.rec "$base" 'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376IL' - 1 \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'Line 2 of the edited text is a conflict marker: the conflict is not resolved; record file cust.rec is unchanged'
# A kept edit leaves ours in place, as git mergetool does, and the command
# fmedit names finishes the edit against it.
mergetool marker-left cust.rec "$base" 'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376IL' 'SMITH\r\nJILL\r\n=======\r\n12 HIGH ST\r\nSPRINGFIELD\r\nIL\r\n' 1 \
    'SMITH\376JOAN\37612 HIGH ST\376SPRINGFIELD\376IL' \
    'Line 3 of the edited text is a conflict marker: the conflict is not resolved; record file cust.rec is unchanged, the edited text is kept in ' \
    'SMITH\r\nJILL\r\n12 HIGH ST\r\nSPRINGFIELD\r\nIL\r\n' 'SMITH\376JILL\37612 HIGH ST\376SPRINGFIELD\376IL'
# A version with a CR inside a field is no text to merge: ours stays.
mergetool no-round-trip crlf.rec 'A\rB\376C\376D\376E' 'A\rB\376X\376D\376E' 'A\rB\376C\376D\376Y' - 1 'A\rB\376C\376D\376Y' \
    'git-mergetool-record: the common ancestor of crlf.rec does not come back unchanged through fmsplit and fmjoin'

[ "$failed" -eq 0 ] && echo "records in git: diff, merges and merge tool as expected"
exit "$failed"
