// A run: the add-on image loaded and its process_refs called once per folder of the selection,
// with the run's settings given to the stand-in.
#ifndef HOST_RUN_H
#define HOST_RUN_H

#include "Options.h"

namespace host
{

// Runs the add-on of the command on its selection; the exit status: 3 when the run showed an
// alert or left a path out, the stop's status when stopped, else 0. A run that cannot start
// ends the host.
int run(const Command &command);

} // namespace host

#endif
