// find_directory: the platform's well-known folders.
#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

class BPath;
class BVolume;

// The user's folders, the ones an add-on and its host look for.
typedef enum {
	B_USER_DIRECTORY = 3000,
	B_USER_CONFIG_DIRECTORY,
	B_USER_ADDONS_DIRECTORY,
	B_USER_BOOT_DIRECTORY,
	B_USER_FONTS_DIRECTORY,
	B_USER_LIB_DIRECTORY,
	B_USER_SETTINGS_DIRECTORY,
	B_USER_DESKBAR_DIRECTORY
} directory_which;

// $HOME stands for the user's home folder: B_USER_DIRECTORY is $HOME,
// B_USER_CONFIG_DIRECTORY $HOME/config, B_USER_ADDONS_DIRECTORY $HOME/config/add-ons.
// With createIt, missing folders on the way are made.
status_t find_directory(directory_which which, BPath *path, bool createIt = false,
                        BVolume *volume = NULL);

#endif
