// The platform's empty string.
#include <SupportDefs.h>

const char *B_EMPTY_STRING = "";
