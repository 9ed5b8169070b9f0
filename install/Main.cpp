// Started by itself, the executable offers to install itself as a Tracker add-on.
#include "Install.h"

#include "Profile.h"

#include <Alert.h>
#include <Application.h>

#include <new>

int main(int, char **, char **)
{
	// The application's message loop never runs: the object is there for GetAppInfo alone.
	BApplication *application = new (std::nothrow) BApplication("application/x-vnd.oskvar-quillon");
	(void)application;

	BAlert *prompt = new (std::nothrow) BAlert(
	    PRODUCT_WORD,
	    "Thanks for using " PRODUCT_WORD " " PRODUCT_VERSION " !\n\nPlease move the " PRODUCT_WORD
	    " executable into\n/boot/home/config/add-ons/Tracker/\nand try again !",
	    "Don't Touch Me !", "Install Myself !", NULL, B_WIDTH_FIXED, B_INFO_ALERT);
	if (prompt != NULL && prompt->Go() == 1)
		installOurself();

	if (be_app != NULL)
		delete be_app;
	return 0;
}
