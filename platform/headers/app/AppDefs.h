// Command codes of the application kit.
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

enum { B_QUIT_REQUESTED = '_QRQ', B_REFS_RECEIVED = 'RRCV' };

#endif
