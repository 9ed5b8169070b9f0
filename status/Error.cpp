// The error alert that every failure of the system is told by.
#include "ErrorAlert.h"

#include "Profile.h"

#include <Alert.h>

#include <new>

void error(const char *text)
{
	BAlert *alert = new (std::nothrow)
	    BAlert(PRODUCT_WORD " Error :\n", text, "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	if (alert != NULL)
		alert->Go();
}
