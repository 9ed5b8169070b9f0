// BApplication: the application object, reachable through be_app.
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include "../private/StandInAllocation.h"
#include <Looper.h>
#include <Roster.h>

class BApplication : public BLooper
{
	B_STANDIN_ALLOCATION(BApplication)

public:
	BApplication(const char *signature);
	virtual ~BApplication() B_STANDIN_OVERRIDE;

	status_t InitCheck() const;
	status_t GetAppInfo(app_info *info) const;

	virtual thread_id Run() B_STANDIN_OVERRIDE;
	virtual void Quit() B_STANDIN_OVERRIDE;

private:
	status_t fInitStatus;
	char *fSignature;
	// Whether Run is waiting for Quit, and the thread that made the application.
	struct be_app_private *fAppPrivate;
};

extern BApplication *be_app;

#endif
