// Our actions put into the user's Thunar file and taken out of it, with the user's own kept.
#ifndef HOST_THUNAR_MERGE_H
#define HOST_THUNAR_MERGE_H

#include <string>
#include <vector>

namespace host
{

// Puts ours (each "\n  <action>...</action>") into the actions file at path, made from the
// system's while the user has none; each folder made is added to made. False, told, when the
// file is left as it is.
bool mergeThunar(const std::string &path, const std::string &ours, std::vector<std::string> *made);

// Takes ours out of the actions file at path, and removes a file that mergeThunar made while it
// holds nothing else. False, told, when the file is left as it is.
bool unmergeThunar(const std::string &path);

} // namespace host

#endif
