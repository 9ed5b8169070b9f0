// The custom actions file of Thunar: the user's actions kept byte for byte, ours taken out or
// put in at the end.
#ifndef HOST_THUNAR_ACTIONS_H
#define HOST_THUNAR_ACTIONS_H

#include <stdexcept>
#include <string>

namespace host
{

// Every action of ours carries a unique id that begins so.
extern const char kOurActionPrefix[];

// The text of a file that holds no action.
extern const char kNoActions[];

// What cannot be read as a list of actions.
struct NotActions : std::runtime_error {
	using std::runtime_error::runtime_error;
};

// The file's text without our actions; each goes with the blank space before it, and what
// withOurActions changed besides (an empty list opened, a blank file filled) goes back as it
// was, so that the user's bytes come back whole. An action is ours by the text of its own
// <unique-id>. NotActions when the text is not well-formed XML in UTF-8 with <actions> at its
// top; a blank text holds no action and comes back as it is.
std::string withoutOurActions(const std::string &xml);

// The file's text with ours (each one "\n  <action>...</action>") after the user's, in place of
// any that were there, written with the file's line ends; a blank text gets a list of ours alone.
std::string withOurActions(const std::string &xml, const std::string &ours);

} // namespace host

#endif
