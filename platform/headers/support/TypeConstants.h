// Type codes of message fields.
#ifndef _TYPE_CONSTANTS_H
#define _TYPE_CONSTANTS_H

enum { B_REF_TYPE = 'RREF' };

#endif
