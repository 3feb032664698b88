// What the tests' editor needs of its host, each host's in a file of its
// own (editor_files.cpp here, dos/editor_files.cpp for DOS): whole files
// copied, a save by renaming, and a meeting with a second editor.
#pragma once

namespace editor_files {

// Copies the bytes of the file from into the file to, made anew or emptied
// first; false when either fails.
bool copy(const char* from, const char* to);

// Writes the bytes of the file from beside the file record and renames them
// into its place, as an editor that saves by renaming does.
bool write_beside_and_rename(const char* from, const char* record);

// The name of the backup that the host's editors leave of text, held
// until the next call: text~ as Emacs leaves it, TEXT.BAK as EDLIN does;
// nullptr when it cannot be made.
const char* backup_name(const char* text);

// Leaves a file named mark in folder and waits for another to appear
// there, left by a second editor, so that both end together; false when
// none came in twenty seconds, or where the host runs one program at a
// time.
bool meet(const char* folder, const char* mark);

} // namespace editor_files
