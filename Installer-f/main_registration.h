#ifndef MAIN_REGISTRATION_H
#define MAIN_REGISTRATION_H
// The registration file of installed copies: one install folder per line in
// the user's preferences folder.
#include <string>

std::string registration_file_path();	// empty when there is no preferences folder
void locate_all_vantors();		// refills all_rootdecks with the registered folders that exist
// Adds dest_dir_path unless the copy is listed, however spelled: 0 when it is
// listed; else why not, in the user's words (the file is a link, a folder, ...;
// it is not written over then), and the log says so.
std::string register_new_vantor();
// The paragraph of a new copy's finish when it could not be listed (`why`
// from register_new_vantor): how the updater can find it all the same. Empty
// when `why` is.
std::string registration_missing_text(const std::string& why);
// One spelling of a registered folder: doubled "/" made one, "." parts left
// out, ending in "/" (".." parts are kept: only the disk knows where they lead).
std::string registration_spelling(const std::string& line);
// 1 when two spellings name one copy: the same once spelled so, or, where both
// folders exist, the same folder on disk (device and inode, links followed: a
// link to a copy is that copy).
int  registration_same_copy(const std::string& a, const std::string& b);
// The offered spelling (all_rootdecks) of the copy at `folder`; `folder` itself when none is offered.
std::string registration_offered(const std::string& folder);
// The folder at `path` as the disk names it (links and ".." resolved), ending
// in "/"; empty when no folder is there.
std::string registration_real_folder(const std::string& path);
// Takes out of the registration file every line that spells `folder` (the
// others kept as stored): the copy was deleted.
void registration_forget(const std::string& folder);
int  path_is_to_a_sim(const std::string& folder);	// 1 when folder is an installed copy
// One step up from a folder: its parent, ending in "/"; the folder itself at the root.
std::string registration_parent_folder(const std::string& folder);
// From a folder the user picked, the installed copy that holds it: the folder
// or the nearest parent that is a copy, as the disk names it (links and ".."
// resolved); empty when none is.
std::string registration_find_copy(const std::string& picked);
// A new install's mark inside its copy: written as the install begins and
// removed when it ends whole, so that an install cut short (a kill, a crash)
// is known as such at the next start and offered to be finished. It names the
// flow that made it ("disc" or "demo") and keeps the scenery tiles chosen.
void registration_mark_unfinished(const std::string& folder, const char* flow);
void registration_mark_finished(const std::string& folder);
// 1 when `folder` holds the mark of an install that did not finish, made by
// `flow` (any flow when null); with `restore_tiles` its tiles are wanted again.
int  registration_unfinished(const std::string& folder, const char* flow, int restore_tiles = 0);
// The first registered copy that an unfinished install of `flow` left; empty when none.
std::string registration_first_unfinished(const char* flow);
void UTIL_pick_install();
// The alert about a folder that is not inside an installed copy.
void registration_not_a_copy_alert(const std::string& folder);		// the pick list of registered copies and "Find It"

#endif
